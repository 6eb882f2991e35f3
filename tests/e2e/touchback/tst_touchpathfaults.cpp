// The touch path of the app as it ships (touchpath_app: the dashboard from the composition root,
// paired with 127.0.0.2, touch switched on) on an X server of the test's own, which the rows
// stop, stall and kill while the "device" taps: no touch that waited fires late, the button is
// never left down, the app ends once and cleanly when its display dies, and a standard output
// nobody reads holds up no touch. Each row prints its figures. Every tap lands above y 200, where
// the app's own window begins.
#include "PlainListener.h"
#include "XRawEventListener.h"
#include "touchback/XTestMouseEventSink.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

qint64 wallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A process of the test's own, its output on pipes that the test reads, or does not.
struct Child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::mutex logMutex;
    QByteArray errLog;
    std::thread errReader;

    bool spawn(const QList<QByteArray>& argv)
    {
        int o[2], e[2];
        if (::pipe2(o, O_CLOEXEC) != 0 || ::pipe2(e, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, o[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, e[1], STDERR_FILENO);
        std::vector<char*> args;
        for (const QByteArray& a : argv)
            args.push_back(const_cast<char*>(a.constData()));
        args.push_back(nullptr);
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(o[1]);
        ::close(e[1]);
        out = o[0];
        err = e[0];
        if (rc != 0) {
            pid = -1;
            return false;
        }
        errReader = std::thread([this] {
            char chunk[4096];
            ssize_t n;
            while ((n = ::read(err, chunk, sizeof chunk)) > 0) {
                const std::lock_guard lock(logMutex);
                errLog.append(chunk, n);
            }
        });
        return true;
    }
    QByteArray log()
    {
        const std::lock_guard lock(logMutex);
        return errLog;
    }
    bool waitForLog(const QByteArray& text, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (log().contains(text))
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return log().contains(text);
    }
    // The exit status once it has ended within `ms`, else nothing.
    std::optional<int> waitForExit(int ms)
    {
        QDeadlineTimer deadline(ms);
        int status = 0;
        while (pid > 0) {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return status;
            }
            if (deadline.hasExpired())
                return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }
    ~Child()
    {
        if (pid > 0) {
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            ::close(out);
        if (errReader.joinable())
            errReader.join();
        if (err >= 0)
            ::close(err);
    }
};

// Reads all of a pipe that has been left unread, on a thread, until it closes.
struct Drain {
    std::atomic<qint64> bytes{0};
    QByteArray tail;
    std::mutex mutex;
    std::thread thread;
    void start(int fd)
    {
        thread = std::thread([this, fd] {
            char chunk[65536];
            ssize_t n;
            while ((n = ::read(fd, chunk, sizeof chunk)) > 0) {
                bytes += n;
                const std::lock_guard lock(mutex);
                tail.append(chunk, n);
                if (tail.size() > 65536)
                    tail.remove(0, tail.size() - 65536);
            }
        });
    }
    QByteArray seen()
    {
        const std::lock_guard lock(mutex);
        return tail;
    }
    ~Drain()
    {
        if (thread.joinable())
            thread.join();
    }
};

// The device's control server at 127.0.0.2:5000, on a thread of its own: answers every request
// 200 and notes when each request line came.
class DeviceServer {
public:
    bool start()
    {
        m_listener = listenOnIPv4("127.0.0.2", 5000, 16);
        if (m_listener < 0 || ::pipe2(m_wake, O_CLOEXEC) != 0)
            return false;
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    ~DeviceServer()
    {
        if (m_thread.joinable()) {
            (void)!::write(m_wake[1], "x", 1);
            m_thread.join();
        }
        for (int fd : {m_listener, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
    // The times (wall clock, ms) of the requests whose target contains `text`.
    QList<qint64> arrivals(const QByteArray& text)
    {
        const std::lock_guard lock(m_mutex);
        QList<qint64> times;
        for (const auto& [at, line] : m_requests)
            if (line.contains(text))
                times.append(at);
        return times;
    }

private:
    void serve()
    {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN)) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            // The client's requests are small: the head is whole within a moment.
            const timeval limit{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            QByteArray head;
            char chunk[4096];
            ssize_t n;
            while (!head.contains("\r\n\r\n") && (n = ::read(connection, chunk, sizeof chunk)) > 0)
                head.append(chunk, n);
            {
                const std::lock_guard lock(m_mutex);
                m_requests.append({wallMs(), head.left(head.indexOf("\r\n"))});
            }
            const char reply[] =
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            (void)!::write(connection, reply, sizeof reply - 1);
            ::close(connection);
        }
    }

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    QList<QPair<qint64, QByteArray>> m_requests;
};

class Sender {
public:
    Sender()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(41863);
        m_ok = ::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
               ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    }
    ~Sender() { ::close(m_fd); }
    bool ok() const { return m_ok; }
    // A tap at device coordinates, with the device's clock (milliseconds since 1970).
    void tap(int x, int y)
    {
        send("DOWN", x, y);
        send("UP", x, y);
    }
    void send(const char* word, int x, int y)
    {
        const QByteArray datagram = QByteArray(word) + ',' + QByteArray::number(x) + ',' +
                                    QByteArray::number(y) + ',' + QByteArray::number(wallMs());
        (void)!::send(m_fd, datagram.constData(), size_t(datagram.size()), 0);
    }

private:
    int m_fd = -1;
    bool m_ok = false;
};

int presses(const QList<RawPointerEvent>& events)
{
    return int(std::count_if(events.begin(), events.end(), [](const RawPointerEvent& e) {
        return e.kind == RawPointerEvent::Press;
    }));
}
int releases(const QList<RawPointerEvent>& events)
{
    return int(std::count_if(events.begin(), events.end(), [](const RawPointerEvent& e) {
        return e.kind == RawPointerEvent::Release;
    }));
}

QList<RawPointerEvent> collect(XRawEventListener& listener, int ms)
{
    QList<RawPointerEvent> events;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        events += listener.take();
        std::this_thread::sleep_for(5ms);
    }
    return events + listener.take();
}

// Taps until `presses` presses have been seen or `ms` have passed; the time to the last.
std::optional<qint64> tapAndWait(Sender& sender, XRawEventListener& listener, int x, int y,
                                 int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    sender.tap(x, y);
    QList<RawPointerEvent> events;
    while (timer.elapsed() < ms) {
        events += listener.take();
        if (presses(events) >= 1 && releases(events) >= 1)
            return timer.elapsed();
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

} // namespace

class TestTouchPathFaults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fault_data();
    void fault();
    void xtestBackendSaysItsServerIsLost();

private:
    bool startServer();
    bool startApp(bool readStandardOutput, bool withDevice = false);

    std::unique_ptr<Child> m_server;
    std::unique_ptr<Child> m_app;
    std::unique_ptr<Drain> m_appOut;
    std::unique_ptr<DeviceServer> m_device;
    std::unique_ptr<XRawEventListener> m_listener;
};

enum class Fault {
    AppStopped,
    ServerStalled,
    ServerKilledWhileTouching,
    ServerKilledIdle,
    OutputNotRead
};
Q_DECLARE_METATYPE(Fault)

void TestTouchPathFaults::init()
{
    if (!QFile::exists(QStringLiteral(PELLORA_TOUCHPATH_APP)))
        QSKIP("the app's touch path program was not built");
    if (::access("/usr/bin/Xvfb", X_OK) != 0)
        QSKIP("Xvfb is not installed");
}

void TestTouchPathFaults::cleanup()
{
    m_listener.reset();
    m_app.reset();
    m_appOut.reset();
    m_device.reset();
    m_server.reset();
}

bool TestTouchPathFaults::startServer()
{
    m_server = std::make_unique<Child>();
    if (!m_server->spawn({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp", "-noreset", "+extension", "XTEST", "+extension",
                          "XInputExtension"}))
        return false;
    QByteArray number;
    pollfd fd{m_server->out, POLLIN, 0};
    while (!number.contains('\n') && ::poll(&fd, 1, 10000) > 0) {
        char c[16];
        const ssize_t n = ::read(m_server->out, c, sizeof c);
        if (n <= 0)
            break;
        number.append(c, n);
    }
    if (!number.contains('\n'))
        return false;
    qputenv("DISPLAY", ":" + number.trimmed());
    m_listener = std::make_unique<XRawEventListener>();
    return m_listener->open().isEmpty();
}

bool TestTouchPathFaults::startApp(bool readStandardOutput, bool withDevice)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (withDevice) {
        m_device = std::make_unique<DeviceServer>();
        if (!m_device->start())
            return false;
    }
    m_app = std::make_unique<Child>();
    QList<QByteArray> argv{PELLORA_TOUCHPATH_APP};
    if (withDevice)
        argv.append("--device");
    if (!m_app->spawn(argv))
        return false;
    if (readStandardOutput) {
        m_appOut = std::make_unique<Drain>();
        m_appOut->start(m_app->out);
    }
    return m_app->waitForLog("Socket Ready", 15000);
}

void TestTouchPathFaults::fault_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::newRow("app stopped 3.5 s while tapping") << Fault::AppStopped;
    QTest::newRow("X server stalled 3.5 s while tapping") << Fault::ServerStalled;
    QTest::newRow("X server killed while touches flow") << Fault::ServerKilledWhileTouching;
    QTest::newRow("X server killed, touch idle") << Fault::ServerKilledIdle;
    QTest::newRow("standard output not read: 16 000 taps, the heartbeat, switch-off")
        << Fault::OutputNotRead;
}

void TestTouchPathFaults::fault()
{
    QFETCH(Fault, fault);
    QVERIFY(startServer());
    const bool unread = fault == Fault::OutputNotRead;
    QVERIFY2(startApp(!unread, unread), m_app ? m_app->log().constData() : "");
    Sender sender;
    QVERIFY(sender.ok());
    XRawEventListener& listener = *m_listener;

    // A fresh tap goes through before anything else happens.
    const std::optional<qint64> first = tapAndWait(sender, listener, 16384, 3000);
    QVERIFY2(first, "the first tap never arrived");

    switch (fault) {
    case Fault::AppStopped:
    case Fault::ServerStalled: {
        const pid_t stopped = fault == Fault::AppStopped ? m_app->pid : m_server->pid;
        ::kill(stopped, SIGSTOP);
        // Stopped for certain before the first tap: the signal lands a moment after kill().
        int status = 0;
        QCOMPARE(::waitpid(stopped, &status, WUNTRACED), stopped);
        QVERIFY(WIFSTOPPED(status));
        // One spot throughout, 500 ms apart: replayed together they would make double clicks.
        for (int i = 0; i < 6; ++i) {
            sender.tap(8000, 3000);
            std::this_thread::sleep_for(500ms);
        }
        // Even the last tap has waited longer than any touch may.
        std::this_thread::sleep_for(500ms);
        ::kill(stopped, SIGCONT);
        const QList<RawPointerEvent> late = collect(listener, 1000);
        const int fired = presses(late);
        qInfo("taps while stopped: 6, fired after resuming: %d (presses), %d (releases)", fired,
              releases(late));
        if (qEnvironmentVariableIsSet("PELLORA_TEST_SHOW_LOG"))
            qInfo("%s", m_app->log().constData());
        // The app stopped receives nothing while it stands: nothing may fire. A stalled
        // server may still replay what reached it before its silence passed the bound: the tap
        // at the stall's start, and at most one more.
        QCOMPARE_LE(fired, fault == Fault::AppStopped ? 0 : 2);
        QCOMPARE(releases(late), fired);
        QVERIFY(!listener.leftButtonDown());
        if (fault == Fault::AppStopped)
            QVERIFY2(m_app->waitForLog("Dropped 12 stale touch events", 2000),
                     m_app->log().constData());
        // The next tap is one click of its own, not the end of a double click.
        QElapsedTimer timer;
        timer.start();
        sender.tap(8000, 3000);
        const QList<RawPointerEvent> next = collect(listener, 500);
        QCOMPARE(presses(next), 1);
        QCOMPARE(releases(next), 1);
        break;
    }
    case Fault::ServerKilledWhileTouching:
    case Fault::ServerKilledIdle: {
        // The listener's own connection must not outlive its server.
        m_listener.reset();
        std::atomic<bool> stop{false};
        std::thread taps;
        if (fault == Fault::ServerKilledWhileTouching)
            taps = std::thread([&] {
                for (int i = 0; !stop; ++i) {
                    sender.tap(1000 + (i % 100) * 300, 1000 + (i / 100 % 10) * 400);
                    std::this_thread::sleep_for(2ms);
                }
            });
        std::this_thread::sleep_for(300ms);
        QElapsedTimer timer;
        timer.start();
        ::kill(m_server->pid, SIGKILL);
        const std::optional<int> status = m_app->waitForExit(10000);
        const qint64 exitMs = timer.elapsed();
        stop = true;
        if (taps.joinable())
            taps.join();
        const QByteArray log = m_app->log();
        QVERIFY2(status, "the app did not end when its display died");
        qInfo("app ended %lld ms after its X server was killed", exitMs);
        QVERIFY2(WIFEXITED(*status), qPrintable(QStringLiteral("ended by signal %1:\n%2")
                                                    .arg(WTERMSIG(*status))
                                                    .arg(QString::fromUtf8(log))));
        QCOMPARE(WEXITSTATUS(*status), 1);
        QCOMPARE(log.count("The display has gone; quitting"), 1);
        break;
    }
    case Fault::OutputNotRead: {
        // Some 64 KiB of pipe and 256 KiB of queue: these 32 000 lines are more than both hold.
        constexpr int taps = 16000;
        std::thread sending([&] {
            for (int i = 0; i < taps; ++i) {
                // 61 columns apart: no two taps in a row make a double click.
                sender.tap(300 + (i * 61 % 1000) * 30, 300 + (i / 1000 % 4) * 1500);
                // 2000 datagrams a second: well within what the path takes, also under the
                // sanitizers, so a tap lost would be one held up.
                std::this_thread::sleep_for(1ms);
            }
        });
        QList<RawPointerEvent> events;
        QElapsedTimer timer;
        timer.start();
        while (presses(events) < taps && timer.elapsed() < 60000) {
            events += listener.take();
            std::this_thread::sleep_for(1ms);
        }
        sending.join();
        const qint64 allMs = timer.elapsed();
        // One more tap, timed, while standard output still stands.
        const std::optional<qint64> last = tapAndWait(sender, listener, 16384, 5000);
        qInfo("standard output unread: %d of %d taps pressed in %lld ms; one more tap took %lld "
              "ms",
              presses(events), taps, allMs, last.value_or(-1));
        if (qEnvironmentVariableIsSet("PELLORA_TEST_SHOW_LOG"))
            qInfo("%s", m_app->log().constData());
        QCOMPARE(presses(events), taps);
        QVERIFY(last);
        QCOMPARE_LT(*last, 500);

        // The heartbeat kept its beat all the while: each ping within a second of its time.
        const QList<qint64> pings = m_device->arrivals("/pingServerWithIP?");
        QString gaps;
        qint64 longestGap = 0;
        for (qsizetype i = 1; i < pings.size(); ++i) {
            gaps += QString::number(pings[i] - pings[i - 1]) + QLatin1Char(' ');
            longestGap = std::max(longestGap, pings[i] - pings[i - 1]);
        }
        qInfo("standard output unread: %lld pings, apart (ms): %s", qint64(pings.size()),
              qPrintable(gaps.trimmed()));
        QCOMPARE_GE(pings.size(), allMs / 4000 - 1);
        QCOMPARE_LE(longestGap, 5000);

        // Switch-off, standard output still unread: the device hears of it at once.
        const qint64 offAt = wallMs();
        ::kill(m_app->pid, SIGUSR1);
        QDeadlineTimer offDeadline(10000);
        while (!offDeadline.hasExpired() && m_device->arrivals("&enable=false").isEmpty())
            std::this_thread::sleep_for(1ms);
        const QList<qint64> off = m_device->arrivals("&enable=false");
        QVERIFY2(!off.isEmpty(), "switch-off never reached the device");
        qInfo("standard output unread: switch-off reached the device in %lld ms",
              off.first() - offAt);
        QCOMPARE_LT(off.first() - offAt, 500);
        // Read at last: the lines that fitted, then how many did not.
        Drain out;
        out.start(m_app->out);
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && !out.seen().contains("lines were dropped"))
            std::this_thread::sleep_for(10ms);
        const QByteArray seen = out.seen();
        const qsizetype note = seen.indexOf("Diagnostics: ");
        QVERIFY2(note >= 0, "no count of the dropped lines");
        qInfo("%s", seen.mid(note, seen.indexOf('\n', note) - note).constData());
        QVERIFY(seen.contains("::: Mouse Down\n"));
        ::kill(m_app->pid, SIGTERM);
        QVERIFY(m_app->waitForExit(5000));
        out.thread.join();
        break;
    }
    }
}

// The backend alone: its server gone, it posts nothing more, says why in the window's words, and
// connects again at the next turn-on once a server is there.
void TestTouchPathFaults::xtestBackendSaysItsServerIsLost()
{
    QVERIFY(startServer());
    m_listener.reset();
    const std::unique_ptr<XTestMouseEventSink> sink = XTestMouseEventSink::open();
    QVERIFY(sink);
    sink->setTargetMonitor({QStringLiteral("screen"), QRect(0, 0, 1280, 1024)});
    std::optional<TouchReach> heard;
    sink->setReachListener([&](const TouchReach& reach) { heard = reach; });
    sink->post({MouseEventType::LeftMouseDown, {10, 10}});
    QVERIFY(sink->reach().reachable);

    ::kill(m_server->pid, SIGKILL);
    QVERIFY(m_server->waitForExit(5000));
    for (int i = 0; i < 100 && sink->reach().reachable; ++i)
        sink->post({i % 2 ? MouseEventType::LeftMouseDown : MouseEventType::LeftMouseUp, {10, 10}});
    QCOMPARE(sink->reach(), TouchReach::no(XTestMouseEventSink::lostReason()));
    QCOMPARE(heard, sink->reach());

    QVERIFY(startServer());
    sink->touchWanted();
    QCOMPARE(sink->reach(), TouchReach::yes());
    sink->post({MouseEventType::LeftMouseDown, {20, 30}});
    sink->post({MouseEventType::LeftMouseUp, {20, 30}});
    QDeadlineTimer deadline(3000);
    QList<RawPointerEvent> events;
    while (!deadline.hasExpired() && releases(events) == 0)
        events += m_listener->take();
    QCOMPARE(presses(events), 1);
    QCOMPARE(m_listener->pointer(), QPoint(20, 30));
    sink->setReachListener(nullptr);
}

QTEST_GUILESS_MAIN(TestTouchPathFaults)
#include "tst_touchpathfaults.moc"

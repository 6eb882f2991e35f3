// The chaos soak: the real app, made by the composition root, against the device emulator across
// the namespaced network, while a driver does what a user and a network do, at random from a
// printed seed. After every step it checks what must always hold:
//   - the dashboard shows a row of the pairing table that fits what the driver did (a cast or the
//     touch switch may end by itself only after the device or the network misbehaved);
//   - an alert is open no longer than the driver leaves it, and says something that fits;
//   - every upload ends, with the device's outcome and, on success, the device's sha256 equal to
//     the file's;
//   - the X server sees no pointer event outside a window in which touchback is on.
// At the end it prints steps, violations, RSS growth and open descriptors.
//
// In-process, like the end-to-end tests: the driver reaches the app's widgets and state
// directly, so it can check the dashboard after every step without an accessibility bus, and a
// sanitizer build of this one program covers the app. The emulator is a separate process, on the
// other side of the link, so quitting it and cutting the link are real.
//
// Usage: pellora-chaos [--seconds N] [--seed S] [--quiet] [--app-log FILE]
//        (inside tests/harness/netns-avahi run, with a DISPLAY; bench/chaos/run-chaos does both)
#include "EmulatorProcess.h"
#include "XRawEventListener.h"
#include "app/AppServices.h"
#include "app/Dashboard.h"
#include "app/HeartbeatMonitor.h"
#include "app/MainWindow.h"
#include "app/SettingsPanel.h"
#include "app/Storyboard.h"
#include "base/MemoryUse.h"
#include "discovery/DeviceListPanel.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/Popover.h"
#include "toolkit/ToggleSwitch.h"
#include "upload/DragDropView.h"
#include "upload/UploadProgressView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <map>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The driver's own report; the app's plain lines on standard output go to --app-log instead.
FILE* g_out = stdout;

// A heartbeat answer may come up to the control requests' 60 s inactivity limit late, and two
// failures end touchback: anything the device or the network did this long ago still explains
// an ending.
constexpr qint64 kAftermathMs = 70000;
// How long the pointer may still move after touchback went off (datagrams in flight).
constexpr qint64 kTouchGraceMs = 3000;
// Longer than the upload's 60 s inactivity limit plus a large file at a slow pace.
constexpr qint64 kUploadEndMs = 180000;

const QString kDeviceHex = QStringLiteral("0A4D0002");
const QString kDeviceName = QStringLiteral("Room 12");

qint64 rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

int openFds()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

// What a socket inode is: its line in /proc/net (protocol, addresses in hex, state).
QString describeSocket(const QString& inode)
{
    for (const char* table :
         {"tcp", "tcp6", "udp", "udp6", "unix", "netlink", "raw", "raw6", "packet"}) {
        QFile f(QStringLiteral("/proc/self/net/") + QLatin1String(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.contains(inode.toLatin1()))
                return QLatin1String(table) + QLatin1Char(' ') +
                       QString::fromLatin1(line.simplified().left(120));
        }
    }
    return QString();
}

QString fdList()
{
    QStringList out;
    const QDir dir(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : dir.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        const QString target = QFile::symLinkTarget(dir.filePath(fd));
        QString line = fd + QStringLiteral("->") + target;
        const qsizetype at = target.indexOf(QStringLiteral("socket:["));
        if (at >= 0) {
            line += QStringLiteral("  ") + describeSocket(target.mid(at + 8).chopped(1));
            // What the socket itself says: family, type, both ends.
            const int n = fd.toInt();
            int domain = 0, type = 0;
            socklen_t len = sizeof domain;
            ::getsockopt(n, SOL_SOCKET, SO_DOMAIN, &domain, &len);
            len = sizeof type;
            ::getsockopt(n, SOL_SOCKET, SO_TYPE, &type, &len);
            sockaddr_storage local{}, peer{};
            socklen_t localLen = sizeof local, peerLen = sizeof peer;
            ::getsockname(n, reinterpret_cast<sockaddr*>(&local), &localLen);
            const bool connected =
                ::getpeername(n, reinterpret_cast<sockaddr*>(&peer), &peerLen) == 0;
            auto text = [](const sockaddr_storage& a) {
                if (a.ss_family != AF_INET)
                    return QStringLiteral("family %1").arg(a.ss_family);
                const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
                return QHostAddress(ntohl(in->sin_addr.s_addr)).toString() + QLatin1Char(':') +
                       QString::number(ntohs(in->sin_port));
            };
            line += QStringLiteral(" [domain %1 type %2 local %3 peer %4]")
                        .arg(domain)
                        .arg(type)
                        .arg(text(local), connected ? text(peer) : QStringLiteral("none"));
        }
        out << line;
    }
    return out.join(QStringLiteral("\n  "));
}

struct Upload {
    QString name;
    QByteArray sha;
    enum Kind { Small, Large, Vanishing } kind = Small;
    qint64 droppedAt = 0;
    int statusAtDrop = 200;
    bool unsettled = false; // the device or network changed during its life
    bool rowSeen = false;
    qint64 endedAt = -1;
    std::optional<int> deviceStatus;
    QString deviceSha;
    bool checked = false;
    bool unpairedBeforeSend = false; // unpaired before the app took the file
    bool cancelled = false;
};

// Watches the main thread from a thread of its own: a main thread that does not get back to its
// event loop for kStallMs is a frozen window. The watchdog then prints every thread's stack
// (through gdb, when it is there) so the run says where.
constexpr qint64 kStallMs = 15000;
class Watchdog {
public:
    Watchdog()
    {
        m_beat.start(250);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { m_ticks.fetch_add(1); });
        m_thread = std::thread([this] { watch(); });
    }
    ~Watchdog()
    {
        m_stop = true;
        m_thread.join();
    }
    int stalls() const { return m_stalls.load(); }

private:
    void watch()
    {
        long seen = -1;
        qint64 sameFor = 0;
        bool reported = false;
        while (!m_stop) {
            std::this_thread::sleep_for(100ms);
            const long t = m_ticks.load();
            if (t != seen) {
                seen = t;
                sameFor = 0;
                reported = false;
                continue;
            }
            sameFor += 100;
            if (sameFor >= kStallMs && !reported) {
                reported = true;
                m_stalls.fetch_add(1);
                std::fprintf(stdout,
                             "VIOLATION the main thread has not run its event loop for %lld s\n",
                             static_cast<long long>(sameFor / 1000));
                std::fflush(g_out);
                const std::string cmd = "gdb -p " + std::to_string(getpid()) +
                                        " -batch -ex 'thread apply all bt 40' 2>/dev/null | "
                                        "grep -E '^(#|Thread)' >&2";
                if (std::system(cmd.c_str()) != 0)
                    std::fprintf(stderr, "(no stacks: gdb failed)\n");
            }
        }
    }
    QTimer m_beat;
    std::atomic<long> m_ticks{0};
    std::atomic<int> m_stalls{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class Chaos : public QObject {
public:
    Chaos(quint32 seed, int seconds, bool quiet)
        : m_seed(seed), m_seconds(seconds), m_quiet(quiet), m_rng(seed), m_alertRng(seed ^ 0x5eed)
    {
    }
    int run();

private:
    // --- set-up and helpers
    bool setUp();
    QString harness() const { return qEnvironmentVariable("PELLORA_NETNS_TOOL"); }
    bool harnessCall(const QStringList& args, QString* out = nullptr);
    bool startEmulator();
    void stopEmulator();
    Dashboard* dashboard() const
    {
        return m_window ? qobject_cast<Dashboard*>(m_window->content()) : nullptr;
    }
    template <typename T> T* control(const char* name) const
    {
        return dashboard()->findChild<T*>(QLatin1String(name));
    }
    bool visible(const char* name) const
    {
        QWidget* w = control<QWidget>(name);
        return w && w->isVisibleTo(dashboard());
    }
    void wait(int ms);
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }
    void note(const QString& what);
    void violation(const QString& what);
    qint64 now() const { return m_clock.elapsed(); }

    // --- the user's actions
    void step();
    bool pickDevice();
    void disconnect();
    void toggleSwitch();
    void toggleCast();
    void dropFile(Upload::Kind kind, bool throughPicker);
    void popover(bool settings);
    void cancelUpload();
    // --- the device's and the network's
    void pingScenario();
    void uploadStatus();
    void setUploadStatus(int status);
    void streamTouches();
    void restartEmulator();
    void announcement();
    void avahi();
    void link();
    void restoreDue(bool all);
    void disturbed() { m_lastDisturbance = now(); }
    bool unsettled() const
    {
        return m_pingScenario != QLatin1String("alive") || !m_emulator || m_linkDown ||
               now() - m_lastDisturbance < kAftermathMs;
    }

    // --- invariants
    void onAlertTimer();
    void check();
    void checkDashboard();
    void checkPointer();
    void checkUploads(bool final);
    void readDeviceEvents();
    void scanUploadRows();
    bool touchOn() const
    {
        Dashboard* d = dashboard();
        return d &&
               (d->isCastingInProgress() || control<ToggleSwitch>("hdmiTouchSwitch")->isChecked());
    }
    void settle();

    quint32 m_seed;
    int m_seconds;
    bool m_quiet;
    QRandomGenerator m_rng;
    QRandomGenerator m_alertRng;
    QElapsedTimer m_clock;
    qint64 m_steps = 0;
    qint64 m_violations = 0;
    QStringList m_violationTexts;
    std::map<QString, qint64> m_actionCounts;
    QString m_lastAction;

    QString m_appAddress;
    QString m_deviceAddress;
    QTemporaryDir m_files;
    XRawEventListener m_x;
    std::unique_ptr<EmulatorProcess> m_emulator;
    int m_emulatorCrashes = 0;
    std::unique_ptr<Storyboard> m_storyboard;
    std::unique_ptr<MainWindow> m_window;
    ModalAlertPresenter m_alerts;
    QTimer m_alertTimer;
    Watchdog m_watchdog;

    // What the driver knows of the world.
    std::optional<QString> m_pairedHex;
    enum class Mode { Idle, Casting, Touch } m_mode = Mode::Idle;
    QString m_pingScenario = QStringLiteral("alive");
    int m_uploadStatus = 200;
    bool m_announced = true;
    bool m_linkDown = false;
    bool m_appAvahiDown = false;
    bool m_deviceAvahiDown = false;
    qint64 m_restoreLinkAt = -1, m_restoreEmulatorAt = -1, m_restoreAnnounceAt = -1,
           m_restoreAppAvahiAt = -1, m_restoreDeviceAvahiAt = -1;
    qint64 m_lastDisturbance = -kAftermathMs;
    qint64 m_lastBusy = -kAftermathMs;
    qint64 m_touchOffAt = -kTouchGraceMs;
    bool m_wasTouchOn = false;
    // Alerts: the one open, when it opened and how long the driver leaves it.
    QPointer<QMessageBox> m_openAlert;
    qint64 m_alertOpenedAt = 0;
    int m_alertHoldMs = 0;
    qint64 m_alertClickedAt = -1;
    QStringList m_expectedAlerts; // what the action under way may bring
    std::map<QString, qint64> m_alertCounts;
    int m_failureAlerts = 0;
    int m_alertSerial = 0;
    qint64 m_listableSince = 0; // since when the device should be in the list
    // The picker: the file the driver will choose, or none to cancel.
    std::optional<QString> m_pickerChoice;
    // Uploads.
    std::vector<Upload> m_uploads;
    std::map<QString, size_t> m_uploadByName;
    int m_uploadSerial = 0;
    QByteArray m_largeData;
    QByteArray m_largeSha;
};

void Chaos::note(const QString& what)
{
    if (!m_quiet)
        std::fprintf(g_out, "[%7.1fs #%lld] %s\n", now() / 1000.0, static_cast<long long>(m_steps),
                     qPrintable(what));
    std::fflush(g_out);
}

void Chaos::violation(const QString& what)
{
    ++m_violations;
    const QString text = QStringLiteral("step %1 (%2): %3").arg(m_steps).arg(m_lastAction, what);
    m_violationTexts << text;
    std::fprintf(g_out, "VIOLATION %s\n", qPrintable(text));
    std::fflush(g_out);
}

void Chaos::wait(int ms)
{
    // Sleeps in the event loop (no spinning: an hour of this shares the machine), and runs
    // deferred deletes as the top level of the loop would.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool Chaos::harnessCall(const QStringList& args, QString* out)
{
    QProcess p;
    const qint64 began = now();
    p.start(harness(), args);
    // The event loop keeps running meanwhile, so alerts are answered.
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 30000)
        wait(10);
    if (now() - began > 2000)
        note(QStringLiteral("(%1 took %2 ms)").arg(args.join(u' ')).arg(now() - began));
    if (out)
        *out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool Chaos::startEmulator()
{
    m_emulator = std::make_unique<EmulatorProcess>(
        QStringList{QStringLiteral("--address"), m_deviceAddress, QStringLiteral("--name"),
                    kDeviceName, QStringLiteral("--quiet"), QStringLiteral("--ping-scenario"),
                    m_pingScenario, QStringLiteral("--upload-status"),
                    QString::number(m_uploadStatus)},
        QStringList{harness(), QStringLiteral("exec"), QStringLiteral("device")});
    if (!m_emulator->start()) {
        violation(QStringLiteral("emulator did not start: ") + m_emulator->error());
        m_emulator.reset();
        return false;
    }
    if (!m_announced)
        m_emulator->command(QStringLiteral("withdraw"));
    return true;
}

void Chaos::stopEmulator()
{
    if (!m_emulator)
        return;
    readDeviceEvents();
    const QByteArray log = m_emulator->log();
    if (!m_emulator->running()) {
        ++m_emulatorCrashes;
        violation(QStringLiteral("the emulator ended by itself:\n") +
                  QString::fromUtf8(log.right(3000)));
    }
    m_emulator->stop();
    if (log.contains("ERROR: AddressSanitizer") || log.contains("runtime error:") ||
        log.contains("ThreadSanitizer")) {
        ++m_emulatorCrashes;
        violation(QStringLiteral("sanitizer report in the emulator:\n") +
                  QString::fromUtf8(log.right(3000)));
    }
    m_emulator.reset();
}

bool Chaos::setUp()
{
    if (harness().isEmpty()) {
        std::fprintf(stderr, "SKIPPED: run under tests/harness/netns-avahi run\n");
        return false;
    }
    harnessCall({QStringLiteral("addr"), QStringLiteral("app")}, &m_appAddress);
    harnessCall({QStringLiteral("addr"), QStringLiteral("device")}, &m_deviceAddress);
    if (const QString e = m_x.open(); !e.isEmpty()) {
        std::fprintf(stderr, "SKIPPED: %s\n", qPrintable(e));
        return false;
    }
    m_largeData = QByteArray(24 << 20, '\0');
    QRandomGenerator(m_seed).fillRange(reinterpret_cast<quint32*>(m_largeData.data()),
                                       m_largeData.size() / 4);
    m_largeSha = QCryptographicHash::hash(m_largeData, QCryptographicHash::Sha256).toHex();

    if (!startEmulator())
        return false;

    AlertPresenter::install(&m_alerts);
    connect(&m_alertTimer, &QTimer::timeout, this, &Chaos::onAlertTimer);
    m_alertTimer.start(10);

    // The composition root's parts, with a heartbeat of 250 ms so that minutes hold many.
    AppServices services = defaultAppServices();
    services.makeHeartbeat = [](HeartbeatHost& host) {
        HeartbeatOptions options;
        options.interval = 250ms;
        return std::make_unique<HeartbeatMonitor>(host, options);
    };
    m_storyboard = std::make_unique<Storyboard>(services);
    m_window = std::make_unique<MainWindow>();
    m_window->setContent(m_storyboard->instantiateInitialController());
    m_window->show();
    m_window->move(0, 0);
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    QDeadlineTimer t(15000);
    while (!dashboard() && !t.hasExpired())
        wait(20);
    if (!dashboard())
        return false;
    // Rows come and go between steps: watch them as they change.
    UploadProgressView* progress = control<DragDropView>("fileUploadView")->progressView();
    connect(progress, &UploadProgressView::rowsChanged, this, &Chaos::scanUploadRows);
    return true;
}

void Chaos::scanUploadRows()
{
    auto* progress = control<DragDropView>("fileUploadView")->progressView();
    std::set<QString> rows;
    for (QLabel* l : progress->findChildren<QLabel*>())
        rows.insert(l->text());
    for (Upload& u : m_uploads) {
        if (u.endedAt >= 0)
            continue;
        if (rows.count(u.name))
            u.rowSeen = true;
        else if (u.rowSeen)
            u.endedAt = now();
    }
}

// --- Alerts and the picker ----------------------------------------------------------------

void Chaos::onAlertTimer()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* picker = qobject_cast<QFileDialog*>(modal)) {
        if (m_pickerChoice) {
            picker->selectFile(*m_pickerChoice);
            QMetaObject::invokeMethod(picker, "accept");
        } else {
            picker->reject();
        }
        m_pickerChoice.reset();
        return;
    }
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box != m_openAlert) {
        if (m_openAlert.isNull() && m_alertClickedAt >= 0 && now() - m_alertClickedAt > 1000 &&
            box == nullptr) {
            // closed as it should
        }
        m_openAlert = box;
        m_alertClickedAt = -1;
        if (!box)
            return;
        m_alertOpenedAt = now();
        // Alerts stack: one that opens while another is up goes on top, and the one below comes
        // back when it is answered. It is the same alert, counted once.
        if (box->property("chaosSeen").toBool()) {
            m_alertHoldMs = 50;
            note(QStringLiteral("alert \"%1\" is on top again").arg(box->text()));
        } else {
            box->setProperty("chaosSeen", true);
            // Most alerts are read at once, some after a while.
            m_alertHoldMs = m_alertRng.bounded(4) == 0 ? int(m_alertRng.bounded(1500u))
                                                       : int(m_alertRng.bounded(120u));
            const QString text = box->text();
            ++m_alertCounts[text];
            ++m_alertSerial;
            if (text == QLatin1String("Failure"))
                ++m_failureAlerts;
            if (!m_expectedAlerts.contains(text)) {
                const bool heartbeatEnd =
                    (text == QLatin1String("Network error") && unsettled()) ||
                    (text == QLatin1String("Device busy") && now() - m_lastBusy < kAftermathMs);
                const bool upload = text == QLatin1String("Failure") && !m_uploads.empty();
                if (!heartbeatEnd && !upload)
                    violation(QStringLiteral("unexpected alert \"%1\": %2")
                                  .arg(text, box->informativeText()));
            }
            note(
                QStringLiteral("alert \"%1\" (answered after %2 ms)").arg(text).arg(m_alertHoldMs));
        }
        return;
    }
    if (!box)
        return;
    if (m_alertClickedAt < 0 && now() - m_alertOpenedAt >= m_alertHoldMs) {
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (!ok) {
            violation(QStringLiteral("alert \"%1\" has no OK button").arg(box->text()));
            box->done(0);
        } else {
            if (ok->text() != QLatin1String("OK"))
                violation(QStringLiteral("alert button says \"%1\"").arg(ok->text()));
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        m_alertClickedAt = now();
    } else if (m_alertClickedAt >= 0 && now() - m_alertClickedAt > 2000) {
        violation(QStringLiteral("alert \"%1\" still open 2 s after OK").arg(box->text()));
        box->done(0);
        m_alertClickedAt = now();
    }
}

// --- Steps --------------------------------------------------------------------------------

void Chaos::step()
{
    ++m_steps;
    restoreDue(false);
    struct Action {
        const char* name;
        int weight;
        std::function<void()> run;
    };
    const bool paired = m_pairedHex.has_value();
    const bool idle = paired && m_mode == Mode::Idle;
    const std::vector<Action> actions = {
        {"pick", paired ? 2 : 10,
         [this] {
             pickDevice();
         }},
        {"disconnect", paired ? 3 : 0,
         [this] {
             disconnect();
         }},
        {"touch switch", paired && m_mode != Mode::Casting ? 6 : 0,
         [this] {
             toggleSwitch();
         }},
        {"cast button", paired && m_mode != Mode::Touch ? 6 : 0,
         [this] {
             toggleCast();
         }},
        {"drop small file", idle ? 5 : 0,
         [this] {
             dropFile(Upload::Small, false);
         }},
        {"drop large file", idle ? 2 : 0,
         [this] {
             dropFile(Upload::Large, false);
         }},
        {"drop vanishing file", idle ? 2 : 0,
         [this] {
             dropFile(Upload::Vanishing, false);
         }},
        {"choose file", idle ? 2 : 0,
         [this] {
             dropFile(Upload::Small, true);
         }},
        {"popover", 4,
         [this] {
             popover(pick(2) == 0);
         }},
        {"cancel upload", 3,
         [this] {
             cancelUpload();
         }},
        {"ping scenario", 5,
         [this] {
             pingScenario();
         }},
        {"upload status", 3,
         [this] {
             uploadStatus();
         }},
        {"stream touches", 4,
         [this] {
             streamTouches();
         }},
        {"restart emulator", 1,
         [this] {
             restartEmulator();
         }},
        {"announcement", 2,
         [this] {
             announcement();
         }},
        {"avahi-daemon", 1,
         [this] {
             avahi();
         }},
        {"link", 1,
         [this] {
             link();
         }},
        {"wait", 3,
         [this] {
             wait(int(m_rng.bounded(800u)));
         }},
    };
    int total = 0;
    for (const Action& a : actions)
        total += a.weight;
    int r = pick(total);
    for (const Action& a : actions) {
        if (r < a.weight) {
            m_lastAction = QString::fromLatin1(a.name);
            ++m_actionCounts[m_lastAction];
            const qint64 began = now();
            a.run();
            if (now() - began > 2000)
                note(QStringLiteral("(%1 took %2 ms)").arg(m_lastAction).arg(now() - began));
            break;
        }
        r -= a.weight;
    }
    // A user's pace, and time for the app to answer.
    wait(20 + int(m_rng.bounded(180u)));
    check();
}

bool Chaos::pickDevice()
{
    if (m_mode != Mode::Idle)
        return false; // picking again is for a resting dashboard
    QTest::mouseClick(control<QAbstractButton>("devicesListIcon"), Qt::LeftButton);
    DeviceListPanel* list = dashboard()->deviceListPanel();
    if (!list)
        return false;
    QDeadlineTimer t(3000);
    while (!list->pelloraDeviceHex().contains(kDeviceHex) && !t.hasExpired())
        wait(50);
    const int row = int(list->pelloraDeviceHex().indexOf(kDeviceHex));
    if (row < 0 || !list->window()->isVisible()) {
        const bool shouldBeListed =
            m_emulator && m_announced && !m_linkDown && !m_appAvahiDown && !m_deviceAvahiDown;
        note(QStringLiteral("pick: the device is not listed (list: %1; visible %2)")
                 .arg(list->pelloraDeviceHex().join(u','))
                 .arg(list->window()->isVisible()));
        if (shouldBeListed && now() - m_listableSince > 30000)
            violation(QStringLiteral("the device has been announced for %1 s, but is not listed")
                          .arg((now() - m_listableSince) / 1000));
    } else {
        DeviceTable* table = list->devicesTableView();
        QWidget* window = table->viewport()->window();
        const QPoint at = table->visualRect(table->model()->index(row, 0)).center();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          table->viewport()->mapTo(window, at));
        m_pairedHex = kDeviceHex;
        note(QStringLiteral("pick %1").arg(kDeviceHex));
    }
    if (list->window()->isVisible())
        QTest::keyClick(list->window(), Qt::Key_Escape);
    return row >= 0;
}

void Chaos::disconnect()
{
    QTest::mouseClick(control<QAbstractButton>("devicesListIcon"), Qt::LeftButton);
    DeviceListPanel* list = dashboard()->deviceListPanel();
    if (!list || !list->window()->isVisible())
        return;
    const int alertsBefore = m_alertSerial;
    wait(50);
    QPushButton* button = list->disconnectButton();
    // An alert that opened meanwhile closed the popover (it took the focus).
    if (alertsBefore != m_alertSerial || !list->window()->isVisible())
        return;
    if (!button->isVisible()) {
        violation(QStringLiteral("paired, but the list shows no disconnect button"));
        QTest::keyClick(list->window(), Qt::Key_Escape);
        return;
    }
    if (m_mode == Mode::Casting)
        m_expectedAlerts = {QStringLiteral("Touchback is disabled now.")};
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(window, button->rect().center()));
    m_expectedAlerts.clear();
    m_pairedHex.reset();
    m_mode = Mode::Idle;
    // A file is taken half a second after its drop: unpaired by then, it is not sent.
    for (Upload& u : m_uploads)
        if (!u.rowSeen && now() - u.droppedAt < 1500)
            u.unpairedBeforeSend = u.unsettled = true;
    note(QStringLiteral("disconnect"));
    if (list->window()->isVisible())
        QTest::keyClick(list->window(), Qt::Key_Escape);
}

void Chaos::toggleSwitch()
{
    auto* s = control<ToggleSwitch>("hdmiTouchSwitch");
    if (!s->isVisibleTo(dashboard()))
        return;
    QTest::mouseClick(s, Qt::LeftButton);
    m_mode = s->isChecked() ? Mode::Touch : Mode::Idle;
    note(QStringLiteral("touch switch %1").arg(s->isChecked() ? "on" : "off"));
}

void Chaos::toggleCast()
{
    auto* b = control<QAbstractButton>("castButton");
    if (!b->isVisibleTo(dashboard()))
        return;
    const bool starting = !dashboard()->isCastingInProgress();
    m_expectedAlerts = {starting ? QStringLiteral("Touchback is enabled now.")
                                 : QStringLiteral("Touchback is disabled now.")};
    QTest::mouseClick(b, Qt::LeftButton);
    m_expectedAlerts.clear();
    m_mode = starting ? Mode::Casting : Mode::Idle;
    note(QStringLiteral("cast %1").arg(starting ? "on" : "off"));
}

void Chaos::dropFile(Upload::Kind kind, bool throughPicker)
{
    Upload u;
    u.kind = kind;
    const int n = ++m_uploadSerial;
    const char* ext = kind == Upload::Large ? "mov" : (n % 2 ? "png" : "pdf");
    u.name = QStringLiteral("chaos-%1-%2.%3").arg(m_seed).arg(n).arg(QLatin1String(ext));
    const QString path = m_files.filePath(u.name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    if (kind == Upload::Large) {
        f.write(m_largeData);
        u.sha = m_largeSha;
    } else {
        // Written a piece at a time: a buffer of megabytes, freed at once, would move glibc's
        // mmap and trim thresholds for the app in this process, and the app's figure with them.
        qint64 left = 1 + m_rng.bounded(kind == Upload::Vanishing ? 4u << 20 : 64u << 10);
        const QByteArray piece(64 << 10, char('a' + n % 26));
        QCryptographicHash sha(QCryptographicHash::Sha256);
        while (left > 0) {
            const QByteArrayView part(piece.constData(), std::min<qint64>(left, piece.size()));
            f.write(part.data(), part.size());
            sha.addData(part);
            left -= part.size();
        }
        u.sha = sha.result().toHex();
    }
    f.close();
    u.droppedAt = now();
    u.statusAtDrop = m_uploadStatus;
    u.unsettled = !m_emulator || m_linkDown;
    m_uploadByName[u.name] = m_uploads.size();
    m_uploads.push_back(u);

    if (throughPicker) {
        m_pickerChoice = path;
        QTest::mouseClick(control<QAbstractButton>("fileUploadButton"), Qt::LeftButton);
    } else {
        auto* view = control<DragDropView>("fileUploadView");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = view->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &dropped);
        if (!enter.isAccepted() || !dropped.isAccepted())
            note(QStringLiteral("the drop area refused %1 (enter %2, drop %3)")
                     .arg(u.name)
                     .arg(enter.isAccepted())
                     .arg(dropped.isAccepted()));
    }
    note(QStringLiteral("%1 %2").arg(throughPicker ? "choose" : "drop", u.name));
    if (kind == Upload::Vanishing) {
        wait(int(m_rng.bounded(900u)));
        QFile::remove(path);
        note(QStringLiteral("removed %1").arg(u.name));
    }
}

// Cancel on a running upload's row, if there is one.
void Chaos::cancelUpload()
{
    auto* progress = control<DragDropView>("fileUploadView")->progressView();
    std::vector<std::pair<QPushButton*, QString>> running;
    for (QPushButton* b : progress->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(progress))
            continue;
        for (QLabel* l : b->parentWidget()->findChildren<QLabel*>())
            if (m_uploadByName.count(l->text()))
                running.emplace_back(b, l->text());
    }
    if (running.empty())
        return;
    const auto& [button, name] = running[size_t(pick(int(running.size())))];
    Upload& u = m_uploads[m_uploadByName[name]];
    u.cancelled = u.unsettled = true;
    QTest::mouseClick(button, Qt::LeftButton);
    note(QStringLiteral("cancel %1").arg(name));
}

void Chaos::popover(bool settings)
{
    QTest::mouseClick(control<QAbstractButton>(settings ? "settingsIcon" : "devicesListIcon"),
                      Qt::LeftButton);
    QWidget* controller = settings ? static_cast<QWidget*>(dashboard()->settingsPanel())
                                   : dashboard()->deviceListPanel();
    if (!controller)
        return;
    const int alertsBefore = m_alertSerial;
    wait(int(m_rng.bounded(400u)));
    QWidget* window = controller->window();
    // An alert that opens meanwhile takes the focus, and a popup closes when it loses it.
    if (!window->isVisible() && alertsBefore == m_alertSerial)
        violation(
            QStringLiteral("the %1 popover did not open").arg(settings ? "settings" : "list"));
    // Escape or a click elsewhere in the window.
    if (pick(2) == 0)
        QTest::keyClick(window, Qt::Key_Escape);
    else
        window->close();
    wait(30);
    if (window->isVisible())
        violation(QStringLiteral("the popover stayed open"));
    note(QStringLiteral("%1 popover opened and closed").arg(settings ? "settings" : "list"));
}

void Chaos::pingScenario()
{
    static const QStringList scenarios = {QStringLiteral("alive"),
                                          QStringLiteral("alive"),
                                          QStringLiteral("alive"),
                                          QStringLiteral("busy"),
                                          QStringLiteral("cast-off-after:3"),
                                          QStringLiteral("fail"),
                                          QStringLiteral("fail:404"),
                                          QStringLiteral("hang"),
                                          QStringLiteral("closed")};
    const QString s = scenarios.at(pick(int(scenarios.size())));
    if (!m_emulator)
        return;
    if (s == QLatin1String("closed"))
        // The control port goes away for good: only a restart brings it back.
        m_restoreEmulatorAt = now() + 2000 + pick(8000);
    if (s != QLatin1String("alive"))
        disturbed();
    if (s == QLatin1String("busy"))
        m_lastBusy = now();
    if (!m_emulator->command(QStringLiteral("ping-scenario ") + s))
        violation(QStringLiteral("the emulator did not take ping-scenario ") + s);
    // Leaving a misbehaving scenario is a disturbance too: a ping of the old one may be under way.
    disturbed();
    m_pingScenario = s;
    note(QStringLiteral("device: ping-scenario %1").arg(s));
}

void Chaos::uploadStatus()
{
    static const int statuses[] = {200, 200, 200, 500, 404};
    setUploadStatus(statuses[pick(5)]);
}

void Chaos::setUploadStatus(int status)
{
    if (!m_emulator || !m_emulator->command(QStringLiteral("upload-status %1").arg(status)))
        return;
    if (status != m_uploadStatus)
        for (Upload& u : m_uploads)
            if (u.endedAt < 0)
                u.unsettled = true;
    m_uploadStatus = status;
    note(QStringLiteral("device: upload-status %1").arg(status));
}

void Chaos::streamTouches()
{
    if (!m_emulator)
        return;
    // Taps on the right half of the screen, away from the window, or moves around the middle.
    const QString script =
        pick(2) == 0 ? QStringLiteral("stream:100:%1").arg(20 + pick(100))
                     : QStringLiteral("tap:%1,%2").arg(22000 + pick(10000)).arg(1000 + pick(30000));
    // Refused while no computer has touchback on: that is the device's business.
    m_emulator->command(QStringLiteral("touch ") + script);
    note(QStringLiteral("device: touch %1").arg(script));
}

void Chaos::restartEmulator()
{
    if (!m_emulator)
        return;
    stopEmulator();
    disturbed();
    for (Upload& u : m_uploads)
        if (u.endedAt < 0)
            u.unsettled = true;
    m_restoreEmulatorAt = now() + pick(5000);
    note(QStringLiteral("device: quit"));
}

void Chaos::announcement()
{
    if (!m_emulator || !m_announced)
        return;
    m_emulator->command(QStringLiteral("withdraw"));
    m_announced = false;
    m_restoreAnnounceAt = now() + pick(6000);
    note(QStringLiteral("device: announcement withdrawn"));
}

void Chaos::avahi()
{
    const bool app = pick(2) == 0;
    bool& down = app ? m_appAvahiDown : m_deviceAvahiDown;
    if (down)
        return;
    harnessCall(
        {QStringLiteral("stop-avahi"), app ? QStringLiteral("app") : QStringLiteral("device")});
    down = true;
    (app ? m_restoreAppAvahiAt : m_restoreDeviceAvahiAt) = now() + 500 + pick(6000);
    note(QStringLiteral("%1 avahi-daemon stopped").arg(app ? "app" : "device"));
}

void Chaos::link()
{
    if (m_linkDown)
        return;
    harnessCall({QStringLiteral("exec"), QStringLiteral("app"), QStringLiteral("ip"),
                 QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("pv-app"),
                 QStringLiteral("down")});
    m_linkDown = true;
    disturbed();
    for (Upload& u : m_uploads)
        if (u.endedAt < 0)
            u.unsettled = true;
    m_restoreLinkAt = now() + 300 + pick(5000);
    note(QStringLiteral("link down"));
}

void Chaos::restoreDue(bool all)
{
    auto due = [&](qint64& at) {
        const bool d = at >= 0 && (all || now() >= at);
        if (d)
            at = -1;
        return d;
    };
    if (due(m_restoreLinkAt)) {
        harnessCall({QStringLiteral("exec"), QStringLiteral("app"), QStringLiteral("ip"),
                     QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("pv-app"),
                     QStringLiteral("up")});
        m_linkDown = false;
        disturbed();
        note(QStringLiteral("link up"));
        m_listableSince = now();
    }
    if (due(m_restoreAppAvahiAt)) {
        harnessCall({QStringLiteral("start-avahi"), QStringLiteral("app")});
        m_appAvahiDown = false;
        note(QStringLiteral("app avahi-daemon started"));
        m_listableSince = now();
    }
    if (due(m_restoreDeviceAvahiAt)) {
        harnessCall({QStringLiteral("start-avahi"), QStringLiteral("device")});
        m_deviceAvahiDown = false;
        note(QStringLiteral("device avahi-daemon started"));
        m_listableSince = now();
    }
    if (due(m_restoreEmulatorAt)) {
        stopEmulator();
        // The link has to be there for the emulator to take its address.
        startEmulator();
        disturbed();
        note(QStringLiteral("device: started"));
        m_listableSince = now();
    }
    if (due(m_restoreAnnounceAt) || (all && !m_announced)) {
        // With no emulator running, the next one announces itself.
        if (!m_emulator || m_emulator->command(QStringLiteral("announce")))
            m_announced = true;
        note(QStringLiteral("device: announced"));
        m_listableSince = now();
    }
}

// --- Invariants ---------------------------------------------------------------------------

void Chaos::check()
{
    if (QApplication::activeModalWidget())
        return; // the dashboard is checked once the alert is answered
    readDeviceEvents();
    checkDashboard();
    checkPointer();
    checkUploads(false);
    if (m_emulator && !m_emulator->running()) {
        ++m_emulatorCrashes;
        violation(QStringLiteral("the emulator ended by itself:\n") +
                  QString::fromUtf8(m_emulator->log().right(3000)));
        m_emulator.reset();
        m_restoreEmulatorAt = now();
    }
}

void Chaos::checkDashboard()
{
    Dashboard* d = dashboard();
    const QString status = control<QLabel>("deviceStatusLabel")->text();
    const bool switchOn = control<ToggleSwitch>("hdmiTouchSwitch")->isChecked();
    QStringList wrong;
    auto expect = [&](bool ok, const char* what) {
        if (!ok)
            wrong << QLatin1String(what);
    };
    if (!m_pairedHex) {
        expect(d->selectedDeviceIPAddress() == std::nullopt, "no address");
        expect(status == QLatin1String("*No Device Connected"), "status text");
        expect(visible("emptyStateImageView"), "empty state shown");
        expect(!visible("castButtonView") && !visible("hdmiToggleView") &&
                   !visible("fileUploadView") && !visible("hdmiMessageView"),
               "paired panels hidden");
        expect(!d->isCastingInProgress() && !switchOn, "no touchback");
    } else {
        expect(d->selectedDeviceIPAddress() == m_deviceAddress, "the device's address");
        expect(status == QStringLiteral("Paired to ") + *m_pairedHex, "status text");
        expect(!visible("emptyStateImageView"), "empty state hidden");
        Mode shown = d->isCastingInProgress() ? Mode::Casting : switchOn ? Mode::Touch : Mode::Idle;
        if (shown != m_mode) {
            if (shown == Mode::Idle && unsettled()) {
                note(QStringLiteral("touchback ended after the device or network misbehaved"));
                m_mode = Mode::Idle;
            } else {
                wrong << QStringLiteral("mode %1 where the driver expects %2")
                             .arg(int(shown))
                             .arg(int(m_mode));
                m_mode = shown;
            }
        }
        switch (shown) {
        case Mode::Casting:
            expect(visible("castButtonView") && !visible("hdmiToggleView") &&
                       !visible("hdmiMessageView") && !switchOn,
                   "casting panels");
            break;
        case Mode::Touch:
            expect(visible("hdmiMessageView") && !visible("castButtonView") &&
                       !visible("fileUploadView"),
                   "touch switch panels");
            break;
        case Mode::Idle:
            expect(visible("castButtonView") && visible("hdmiToggleView") &&
                       visible("fileUploadView") && !visible("hdmiMessageView"),
                   "paired panels");
            break;
        }
    }
    if (!wrong.isEmpty())
        violation(QStringLiteral("dashboard: ") + wrong.join(QStringLiteral(", ")));
}

void Chaos::checkPointer()
{
    const bool on = touchOn();
    if (m_wasTouchOn && !on)
        m_touchOffAt = now();
    m_wasTouchOn = on;
    const QList<RawPointerEvent> events = m_x.take();
    if (events.isEmpty() || on || now() - m_touchOffAt < kTouchGraceMs)
        return;
    violation(QStringLiteral("%1 pointer events with touchback off for %2 ms")
                  .arg(events.size())
                  .arg(now() - m_touchOffAt));
}

void Chaos::readDeviceEvents()
{
    if (!m_emulator)
        return;
    const QList<QJsonObject> events = m_emulator->events();
    for (const QJsonObject& e : events) {
        if (e.value(QStringLiteral("event")).toString() != QLatin1String("upload"))
            continue;
        const QString name = e.value(QStringLiteral("srcfilename")).toString();
        const QString stored = e.value(QStringLiteral("storedAs")).toString();
        if (!stored.isEmpty())
            QFile::remove(stored); // the sha256 is in the event; keep the disk free
        auto it = m_uploadByName.find(name);
        if (it == m_uploadByName.end()) {
            violation(QStringLiteral("the device received an upload nobody sent: ") + name);
            continue;
        }
        Upload& u = m_uploads[it->second];
        if (u.deviceStatus)
            violation(QStringLiteral("the device received %1 twice").arg(name));
        u.deviceStatus = e.value(QStringLiteral("status")).toInt();
        u.deviceSha = e.value(QStringLiteral("sha256")).toString();
        if (*u.deviceStatus == 200 && u.deviceSha.toLatin1() != u.sha)
            violation(QStringLiteral("%1 stored with sha256 %2, the file's is %3")
                          .arg(name, u.deviceSha, QString::fromLatin1(u.sha)));
    }
    // Read once: kept, an hour of heartbeats would count against the app's memory.
    m_emulator->forgetEvents();
}

void Chaos::checkUploads(bool final)
{
    scanUploadRows();
    for (Upload& u : m_uploads) {
        if (m_linkDown || !m_emulator)
            u.unsettled = true;
        if (u.endedAt < 0) {
            // A row comes half a second after the drop; one that never came is checked below.
            if (!u.rowSeen && now() - u.droppedAt > 5000)
                u.endedAt = now();
            if (u.endedAt < 0 && now() - u.droppedAt > kUploadEndMs) {
                violation(QStringLiteral("%1 has not ended after %2 s")
                              .arg(u.name)
                              .arg(kUploadEndMs / 1000));
                u.endedAt = now();
            }
            continue;
        }
        // Its outcome, once the device's record had time to arrive.
        if (u.checked || (!final && now() - u.endedAt < 3000))
            continue;
        u.checked = true;
        if (!u.rowSeen && u.kind != Upload::Vanishing && !u.unpairedBeforeSend)
            violation(QStringLiteral("%1 never showed a progress row").arg(u.name));
        if (u.unsettled || u.kind == Upload::Vanishing)
            continue; // any outcome but a wrong sha256 (checked as the record arrives)
        if (!u.deviceStatus)
            violation(QStringLiteral("%1 ended, but the device has no record of it").arg(u.name));
        else if (*u.deviceStatus != u.statusAtDrop)
            violation(QStringLiteral("%1: the device answered %2, it was set to %3")
                          .arg(u.name)
                          .arg(*u.deviceStatus)
                          .arg(u.statusAtDrop));
    }
    // Each upload the device refused shows one "Failure"; at most one per upload that failed.
    int refused = 0, notSucceeded = 0;
    for (const Upload& u : m_uploads) {
        if (!u.checked)
            continue;
        if (!u.unsettled && u.kind != Upload::Vanishing && u.statusAtDrop != 200)
            ++refused;
        if (u.deviceStatus != 200)
            ++notSucceeded;
    }
    if (final && (m_failureAlerts < refused || m_failureAlerts > notSucceeded + 0))
        violation(QStringLiteral("%1 \"Failure\" alerts for %2 refused and %3 unsuccessful uploads")
                      .arg(m_failureAlerts)
                      .arg(refused)
                      .arg(notSucceeded));
}

// Brings the world back and the app to rest: link, daemons and emulator up, uploads ended, no
// popover, touchback off and the receiver closed, unpaired.
void Chaos::settle()
{
    restoreDue(true);
    if (!m_emulator)
        startEmulator();
    if (m_pingScenario != QLatin1String("alive") && m_emulator) {
        m_emulator->command(QStringLiteral("ping-scenario alive"));
        m_pingScenario = QStringLiteral("alive");
    }
    QDeadlineTimer t(kUploadEndMs);
    while (!t.hasExpired() && std::any_of(m_uploads.begin(), m_uploads.end(),
                                          [](const Upload& u) { return u.endedAt < 0; })) {
        wait(200);
        check();
    }
    wait(3500);
    check();
    if (!m_pairedHex)
        pickDevice();
    wait(300);
    check();
    if (m_mode == Mode::Touch)
        toggleSwitch();
    if (m_mode == Mode::Idle && m_pairedHex) {
        toggleCast(); // on: the receiver opens
        wait(300);
        check();
    }
    if (m_mode == Mode::Casting)
        toggleCast(); // off: the receiver closes
    wait(300);
    check();
    if (m_pairedHex)
        disconnect();
    // Idle threads of Qt's pools end after 30 s; wait for them, so that the descriptors counted
    // are the ones that stay.
    wait(32000);
    check();
}

int Chaos::run()
{
    std::fprintf(g_out, "chaos: seed %u, %d s (replay with --seed %u)\n", m_seed, m_seconds,
                 m_seed);
    std::fflush(g_out);
    m_clock.start();
    if (!setUp())
        return 77;
    // One round of every kind first, so what the app makes on first use (the picker, both
    // popovers, a refused upload's alert; settling casts) is there at the start figure too.
    pickDevice();
    wait(500);
    check();
    toggleSwitch();
    wait(300);
    toggleSwitch();
    popover(true);
    popover(false);
    dropFile(Upload::Small, false);
    dropFile(Upload::Small, true);
    wait(1500);
    setUploadStatus(500);
    dropFile(Upload::Small, false);
    wait(1500);
    setUploadStatus(200);
    settle();
    // As before the end figure.
    wait(2000);
    const qint64 rssStart = rssKiB();
    const int fdsStart = openFds();
    const QString fdsStartList = fdList();
    qint64 rssMax = rssStart;
    qint64 lastRssSample = now();
    std::fprintf(g_out, "chaos: at rest after warm-up: RSS %lld KiB, %d open fds\n",
                 static_cast<long long>(rssStart), fdsStart);

    const qint64 end = now() + qint64(m_seconds) * 1000;
    while (now() < end) {
        step();
        if (now() - lastRssSample > 10000) {
            lastRssSample = now();
            rssMax = std::max(rssMax, rssKiB());
        }
    }
    note(QStringLiteral("time is up; settling"));
    settle();
    checkUploads(true);
    // A few rounds of the event loop for deferred deletes and closed sockets.
    wait(2000);
    const qint64 rssEnd = rssKiB();
    const int fdsEnd = openFds();
    rssMax = std::max(rssMax, rssEnd);

    std::fprintf(g_out, "\nchaos: seed %u, %.0f s, %lld steps\n", m_seed, now() / 1000.0,
                 static_cast<long long>(m_steps));
    for (const auto& [name, count] : m_actionCounts)
        std::fprintf(g_out, "  %-22s %lld\n", qPrintable(name), static_cast<long long>(count));
    std::fprintf(g_out, "  alerts:");
    for (const auto& [text, count] : m_alertCounts)
        std::fprintf(g_out, " \"%s\" %lld;", qPrintable(text), static_cast<long long>(count));
    int ok = 0;
    for (const Upload& u : m_uploads)
        ok += u.deviceStatus == 200;
    std::fprintf(g_out, "\n  uploads: %zu sent, %d stored with the right sha256\n",
                 m_uploads.size(), ok);
    std::fprintf(g_out, "%-28s %lld\n", "steps", static_cast<long long>(m_steps));
    std::fprintf(g_out, "%-28s %lld\n", "invariant violations",
                 static_cast<long long>(m_violations));
    std::fprintf(g_out, "%-28s %d\n", "emulator crashes/reports", m_emulatorCrashes);
    std::fprintf(g_out, "%-28s %d\n", "main-thread stalls > 15 s", m_watchdog.stalls());
    std::fprintf(g_out, "%-28s %lld KiB -> %lld KiB (max %lld), growth %lld KiB\n", "RSS at rest",
                 static_cast<long long>(rssStart), static_cast<long long>(rssEnd),
                 static_cast<long long>(rssMax), static_cast<long long>(rssEnd - rssStart));
    std::fprintf(g_out, "%-28s %d -> %d\n", "open fds at rest", fdsStart, fdsEnd);
    if (fdsEnd != fdsStart)
        std::fprintf(g_out, "  fds at start:\n  %s\n  fds at end:\n  %s\n",
                     qPrintable(fdsStartList), qPrintable(fdList()));
    for (const QString& v : m_violationTexts)
        std::fprintf(g_out, "  violation: %s\n", qPrintable(v));
    std::fflush(g_out);

    m_window.reset();
    stopEmulator();
    AlertPresenter::install(nullptr);
    return m_violations == 0 && m_emulatorCrashes == 0 && m_watchdog.stalls() == 0 &&
                   fdsEnd == fdsStart
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // As the app's own main() does.
    keepFreedMemoryReturned();
    QApplication app(argc, argv);
    trimFreedMemoryPeriodically(&app);
    QStringList args = app.arguments();
    int seconds = 120;
    quint32 seed = QRandomGenerator::system()->generate() % 1000000;
    bool quiet = false;
    QString appLog = QStringLiteral("/dev/null");
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == QLatin1String("--quiet"))
            quiet = true;
        else if (args[i] == QLatin1String("--app-log") && i + 1 < args.size())
            appLog = args[++i];
        else {
            std::fprintf(
                stderr,
                "usage: pellora-chaos [--seconds N] [--seed S] [--quiet] [--app-log FILE]\n");
            return 2;
        }
    }
    // The report keeps the original standard output; the app's lines go to the log.
    g_out = fdopen(dup(STDOUT_FILENO), "w");
    if (FILE* log = std::fopen(appLog.toLocal8Bit().constData(), "w")) {
        dup2(fileno(log), STDOUT_FILENO);
        std::fclose(log);
    }
    Chaos chaos(seed, seconds, quiet);
    return chaos.run();
}

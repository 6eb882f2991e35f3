// Touch path latency: from a datagram sent by the "device" (127.0.0.2) to its button event seen
// at the X server (an XInput2 raw event read by this program's own X connection), for the app's
// path (touchpath_app: the dashboard with its touch switch on) and for a minimal reference
// program, measured the same way in the same run: latency in alternating blocks, loss at 1000
// datagrams/s, and the worst datagram while the app's GUI thread is kept busy (the app under its
// own load and the reference beside it, sent the same datagrams at the same moments).
//
// PELLORA_TOUCHPATH_BLOCKS (10) and _SAMPLES (2000) size the latency blocks, sent at _RATE (1000
// datagrams/s, also the loss run's, of _LOSS_SAMPLES: 10 000); _LOAD_ROUNDS (5), _LOAD_SAMPLES
// (6000) and _LOAD_RATE (500) the GUI-load rounds.
//
// Each datagram goes to its own X pixel, so the raw motion that precedes its button event says
// which datagram it was: nothing is matched by order, and a lost datagram is simply never seen.
//
// Also, per datagram: CPU time (whole process, app and reference side by side, sent the same
// datagrams at the same moments; and each alone in its loss run), user-space instructions of the
// touch thread (callgrind: PELLORA_TOUCHPATH_CALLGRIND=0 leaves it out, _CALLGRIND_SAMPLES: 1000),
// the worst datagram of each second, and the worst that recurs at the same moment of every
// second (where once-a-second work on the touch thread shows).
//
// PELLORA_TOUCHPATH_LOG_DIR keeps every subject's log, one file per start.
//
// Run it bare: it restarts itself in a private network namespace with a private Xvfb (--wlroots:
// sway; --portal: a GNOME session of mutter and the portals).
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int originX = 20, originY = 20, columns = 1000, columnStep = 61;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Datagram i goes to pixel (originX + (i*61 mod 1000), originY + i/1000): 61 is prime to 1000,
// so 1000 datagrams in a row never share a column, and releases two apart are >= 122 px apart
// (no double clicks). The reference beside the app has the same pattern `besideRows` lower (so a
// run holds up to 50 000 datagrams a side).
constexpr int besideRows = 50;
struct Pixel {
    int x, y;
};
Pixel pixelOf(int i, bool beside = false)
{
    return {originX + (i * columnStep) % columns,
            originY + i / columns + (beside ? besideRows : 0)};
}
// The datagram a pixel belongs to, and whether it is the reference's beside the app.
struct Index {
    int i = -1;
    bool beside = false;
};
Index indexOf(int x, int y)
{
    static const int inverse = [] {
        for (int k = 1; k < columns; ++k)
            if ((columnStep * k) % columns == 1)
                return k;
        return 1;
    }();
    const bool beside = y >= originY + besideRows;
    const int column = x - originX, row = y - originY - (beside ? besideRows : 0);
    if (column < 0 || column >= columns || row < 0)
        return {};
    return {row * columns + (column * inverse) % columns, beside};
}

// The smallest device coordinate that lands in a pixel of a screen `size` wide.
int deviceCoordinate(int pixel, double size)
{
    int d = int(std::ceil(pixel * 32767.0 / size));
    while (d > 0 && std::floor((d - 1) / 32767.0 * size) >= pixel)
        --d;
    while (std::floor(d / 32767.0 * size) < pixel)
        ++d;
    return d;
}

// When each datagram's button event arrived (0: never): a subject alone or the app press the
// left button, the reference beside the app the right one. Each side's button belongs to that
// side's last motion into its own rows: a server may interleave the two sides' requests, but
// never reorders one side's own.
class Arrivals {
public:
    Arrivals() = default;
    Arrivals(std::vector<int64_t>* left, std::vector<int64_t>* right) : m_seen{left, right} {}

    void moved(int x, int y)
    {
        const Index index = indexOf(x, y);
        if (index.i >= 0)
            m_current[index.beside] = index.i;
    }
    void button(bool right, int64_t at)
    {
        std::vector<int64_t>* seen = m_seen[right];
        const int i = m_current[right];
        if (seen && i >= 0 && i < int(seen->size()) && (*seen)[size_t(i)] == 0)
            (*seen)[size_t(i)] = at;
    }

private:
    std::vector<int64_t>* m_seen[2] = {nullptr, nullptr};
    int m_current[2] = {-1, -1};
};

// Where the pointer's button events are seen.
struct Listener {
    int width = 0, height = 0;
    virtual ~Listener() = default;
    virtual void discardPending() = 0;
    // On the calling thread, until `stop`.
    virtual void collect(Arrivals arrivals, const std::atomic<bool>& stop) = 0;
};

// The X server: XI2 raw events on the root window, from this program's own connection.
struct XListener final : Listener {
    Display* display = nullptr;
    int xiOpcode = 0;

    bool open()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        // XI 2.2: raw events reach this client while another holds a grab (a popup, a dialog).
        int event = 0, error = 0, major = 2, minor = 2;
        if (!XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error) ||
            XIQueryVersion(display, &major, &minor) != Success)
            return false;
        width = DisplayWidth(display, DefaultScreen(display));
        height = DisplayHeight(display, DefaultScreen(display));
        unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(mask, XI_RawMotion);
        XISetMask(mask, XI_RawButtonPress);
        XISetMask(mask, XI_RawButtonRelease);
        XIEventMask eventMask{XIAllMasterDevices, int(sizeof mask), mask};
        XISelectEvents(display, DefaultRootWindow(display), &eventMask, 1);
        XSync(display, False);
        return true;
    }

    void discardPending() override
    {
        XSync(display, False);
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
        }
    }

    void collect(Arrivals arrivals, const std::atomic<bool>& stop) override
    {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        while (!stop.load()) {
            if (!XPending(display)) {
                poll(&fd, 1, 20);
                continue;
            }
            XEvent e;
            XNextEvent(display, &e);
            const int64_t at = nowNs();
            XGenericEventCookie* cookie = &e.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != xiOpcode ||
                !XGetEventData(display, cookie))
                continue;
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            if (raw->evtype == XI_RawMotion) {
                double axes[2] = {-1, -1};
                const double* value = raw->raw_values;
                for (int axis = 0; axis < raw->valuators.mask_len * 8; ++axis)
                    if (XIMaskIsSet(raw->valuators.mask, axis)) {
                        if (axis < 2)
                            axes[axis] = *value;
                        ++value;
                    }
                arrivals.moved(int(axes[0]), int(axes[1]));
            } else {
                arrivals.button(raw->detail == Button3, at);
            }
            XFreeEventData(display, cookie);
        }
    }
};

// A Wayland compositor: a plain window filling the first monitor sees the pointer's presses.
class RecordingWindow final : public QRasterWindow {
public:
    Arrivals arrivals;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect({}, size()), Qt::gray); }
    void mouseMoveEvent(QMouseEvent* e) override { moveTo(e); }
    void mousePressEvent(QMouseEvent* e) override { button(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { button(e); }

private:
    void moveTo(QMouseEvent* e) { arrivals.moved(int(e->position().x()), int(e->position().y())); }
    void button(QMouseEvent* e)
    {
        const int64_t at = nowNs();
        moveTo(e);
        arrivals.button(e->button() == Qt::RightButton, at);
    }
};

struct WaylandListener final : Listener {
    RecordingWindow window;

    bool open()
    {
        window.setScreen(QGuiApplication::primaryScreen());
        window.showFullScreen();
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() &&
               (!window.isExposed() || window.size() != window.screen()->size()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        width = window.width();
        height = window.height();
        return window.isExposed();
    }
    void discardPending() override
    {
        window.arrivals = {};
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    void collect(Arrivals arrivals, const std::atomic<bool>& stop) override
    {
        window.arrivals = arrivals;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (stop.load())
                loop.quit();
        });
        poll.start(10);
        loop.exec();
        window.arrivals = {};
    }
};

struct Subject {
    std::string name;
    std::string path;
    std::vector<std::string> args;
    // The log line that says touches reach the desktop.
    std::string readyLine = "Socket Ready";
    // The app on the portal: the desktop asks before its session starts, and the harness's tool
    // answers for the first monitor.
    bool consents = false;
    // How long it may take to say it is ready (longer under callgrind).
    int readySeconds = 10;
    pid_t pid = -1;
    std::thread drain;

    // CPU time of the whole process, and of its threads named `thread` only, in nanoseconds
    // (schedstat: time on a CPU, user and system).
    int64_t cpuNs(const char* thread = nullptr) const
    {
        int64_t total = 0;
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR* dir = opendir(tasks.c_str());
        if (!dir)
            return -1;
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = tasks + "/" + entry->d_name;
            if (thread) {
                char comm[64] = {};
                FILE* f = std::fopen((task + "/comm").c_str(), "r");
                if (!f)
                    continue;
                const bool named = std::fgets(comm, sizeof comm, f) &&
                                   std::string(comm) == std::string(thread) + "\n";
                std::fclose(f);
                if (!named)
                    continue;
            }
            FILE* f = std::fopen((task + "/schedstat").c_str(), "r");
            long long ns = 0;
            if (f && std::fscanf(f, "%lld", &ns) == 1)
                total += ns;
            if (f)
                std::fclose(f);
        }
        closedir(dir);
        return total;
    }

    bool start()
    {
        pid_t consent = -1;
        if (consents) {
            const char* tool = std::getenv("PELLORA_PORTAL_CONSENT_TOOL");
            char share[] = "share", first[] = "0";
            char* consentArgv[] = {const_cast<char*>(tool), share, first, nullptr};
            if (!tool || posix_spawn(&consent, tool, nullptr, nullptr, consentArgv, environ) != 0)
                return false;
        }
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv{path.data()};
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        if (rc != 0)
            return false;

        // Ready once it says so; then keep draining its log so it never blocks.
        std::string log;
        pollfd fd{pipeFds[0], POLLIN, 0};
        const auto deadline = Clock::now() + std::chrono::seconds(consents ? 60 : readySeconds);
        bool ready = false;
        while (!ready && Clock::now() < deadline && poll(&fd, 1, 100) >= 0) {
            char chunk[512];
            if (!(fd.revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            log.append(chunk, size_t(n));
            ready = log.find(readyLine) != std::string::npos;
        }
        if (consent > 0)
            waitpid(consent, nullptr, 0);
        // PELLORA_TOUCHPATH_LOG_DIR keeps each start's log there.
        FILE* keep = nullptr;
        if (const char* dir = std::getenv("PELLORA_TOUCHPATH_LOG_DIR")) {
            static int started = 0;
            const std::string file =
                std::string(dir) + "/" + std::to_string(++started) + " " + name + ".log";
            keep = std::fopen(file.c_str(), "w");
            if (keep)
                std::fwrite(log.data(), 1, log.size(), keep);
        }
        const int readFd = pipeFds[0];
        drain = std::thread([readFd, keep] {
            char chunk[512];
            ssize_t n = 0;
            while ((n = read(readFd, chunk, sizeof chunk)) > 0)
                if (keep)
                    std::fwrite(chunk, 1, size_t(n), keep);
            if (keep)
                std::fclose(keep);
            close(readFd);
        });
        if (!ready)
            std::fprintf(stderr, "%s did not get ready: %s\n", name.c_str(), log.c_str());
        return ready;
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (drain.joinable())
            drain.join();
    }
};

struct Result {
    int sent = 0;
    int seen = 0;
    std::vector<double> latenciesUs;
    // CPU time while the datagrams were sent: the whole process, and its touch thread (the
    // app's "touch receive"; the reference has only one).
    int64_t cpuNs = 0;
    int64_t touchThreadCpuNs = 0;
};

// Sends `count` datagrams at `rate` per second, DOWN and UP in turn, each to its own pixel. With
// two subjects (the app, then a reference started --beside-app), each datagram goes to both at
// the same moment, so both meet the same load at the same moments.
std::vector<Result> runPhase(Listener& listener, const std::vector<Subject*>& subjects, double rate,
                             int count, int warmup)
{
    std::vector<Result> results(subjects.size());
    for (Subject* subject : subjects)
        if (!subject->start()) {
            for (Subject* started : subjects)
                started->stop();
            return results;
        }
    listener.discardPending();

    const auto sender = [](unsigned short port) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(port);
        if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            std::perror("sender");
            std::exit(1);
        }
        return fd;
    };
    std::vector<int> fds;
    for (size_t k = 0; k < subjects.size(); ++k)
        fds.push_back(sender(static_cast<unsigned short>(41863 + k)));

    std::vector<std::vector<std::string>> datagrams(subjects.size());
    for (size_t k = 0; k < subjects.size(); ++k)
        for (int i = 0; i < count; ++i) {
            const Pixel p = pixelOf(i, k == 1);
            datagrams[k].push_back(std::string(i % 2 == 0 ? "DOWN," : "UP,") +
                                   std::to_string(deviceCoordinate(p.x, listener.width)) + "," +
                                   std::to_string(deviceCoordinate(p.y, listener.height)) + "," +
                                   std::to_string(i));
        }

    std::vector<int64_t> cpuBefore, threadBefore;
    for (Subject* subject : subjects) {
        cpuBefore.push_back(subject->cpuNs());
        threadBefore.push_back(subject->cpuNs("touch receive"));
    }
    std::vector<std::vector<int64_t>> sentAt(subjects.size(), std::vector<int64_t>(size_t(count)));
    std::vector<std::vector<int64_t>> seenAt(subjects.size(), std::vector<int64_t>(size_t(count)));
    std::atomic<bool> stop{false};
    // The sender paces itself on a thread; the listener collects on this one (a Wayland
    // listener's window lives here).
    std::thread pacer([&] {
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        const int64_t periodNs = int64_t(1e9 / rate);
        for (int i = 0; i < count; ++i) {
            next.tv_nsec += periodNs;
            while (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            // Two subjects get each datagram back to back, first one, then the other, in turn,
            // so a stall that holds both back costs them alike.
            for (size_t n = 0; n < subjects.size(); ++n) {
                const size_t k = (n + size_t(i)) % subjects.size();
                sentAt[k][size_t(i)] = nowNs();
                const std::string& datagram = datagrams[k][size_t(i)];
                send(fds[k], datagram.data(), datagram.size(), 0);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop = true;
    });
    listener.collect({&seenAt[0], subjects.size() > 1 ? &seenAt[1] : nullptr}, stop);
    pacer.join();
    for (size_t k = 0; k < subjects.size(); ++k) {
        results[k].cpuNs = subjects[k]->cpuNs() - cpuBefore[k];
        results[k].touchThreadCpuNs = subjects[k]->cpuNs("touch receive") - threadBefore[k];
    }
    for (int fd : fds)
        close(fd);
    for (Subject* subject : subjects)
        subject->stop();

    for (size_t k = 0; k < subjects.size(); ++k) {
        // The warm-up brings the pointer into the listener's window (on a Wayland desktop the
        // first events of a new pointer reach no window) and counts for nothing.
        Result& result = results[k];
        result.sent = count - warmup;
        for (int i = warmup; i < count; ++i) {
            if (seenAt[k][size_t(i)] == 0)
                continue;
            ++result.seen;
            result.latenciesUs.push_back(double(seenAt[k][size_t(i)] - sentAt[k][size_t(i)]) /
                                         1000.0);
        }
    }
    return results;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(p / 100.0 * double(values.size()))) - 1;
    return values[std::min(rank, values.size() - 1)];
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 50);
}

double minOf(const std::vector<double>& values)
{
    return values.empty() ? NAN : *std::min_element(values.begin(), values.end());
}

double maxOf(const std::vector<double>& values)
{
    return values.empty() ? NAN : *std::max_element(values.begin(), values.end());
}

// The datagrams at each second's mark: the worst of each second of a block (datagram i was sent
// i / rate seconds in), then the median of those over every second of every block. Work done
// once a second on the touch thread shows here, where the p50 and p99 hide it.
void addPerSecondWorst(const std::vector<double>& latencies, int rate,
                       std::vector<double>& worstOfSeconds)
{
    for (size_t from = 0; from + size_t(rate) <= latencies.size(); from += size_t(rate))
        worstOfSeconds.push_back(*std::max_element(latencies.begin() + long(from),
                                                   latencies.begin() + long(from) + rate));
}

// The worst datagram that comes back once a second: for each position within a second (one
// datagram either side, as the second's mark drifts by one), the lesser of its two seconds in a
// two-second block, then the worst position. Noise rarely strikes the same moment of two
// seconds; work done once a second on the touch thread always does. -1 for a shorter block.
double recurringSecondMark(const std::vector<double>& latencies, int rate)
{
    if (latencies.size() < size_t(2 * rate))
        return -1;
    double worst = 0;
    for (size_t p = 0; p + 1 < size_t(rate); ++p) {
        const double first = std::max(latencies[p], latencies[p + 1]);
        const double second =
            std::max(latencies[p + size_t(rate)], latencies[p + size_t(rate) + 1]);
        worst = std::max(worst, std::min(first, second));
    }
    return worst;
}

// User-space instructions of one thread while `count` datagrams are handled, by callgrind: the
// subject runs under it twice, with `small` and with `small + count` datagrams, and the
// difference of its touch thread's totals is the datagrams' alone (start and end cancel out).
// The touch thread's file is the one that holds `threadFunction`. -1 when it cannot be had.
long long callgrindTotal(const std::string& file)
{
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return -1;
    char line[4096];
    long long total = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "totals:", 7) == 0 || std::strncmp(line, "summary:", 8) == 0)
            total = std::atoll(line + (line[0] == 't' ? 7 : 8));
    std::fclose(f);
    return total;
}

bool fileHolds(const std::string& file, const char* text)
{
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f))
        found = std::strstr(line, text) != nullptr;
    std::fclose(f);
    return found;
}

int envInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

std::string directoryOf(const char* path)
{
    std::string p(path);
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    // --wlroots: on sway (the wlroots virtual-pointer backend); --portal: on a headless GNOME
    // session (the RemoteDesktop portal, its dialogs answered by the harness); else on X (XTest).
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool wlroots = mode == "--wlroots", portal = mode == "--portal";
    const bool wayland = wlroots || portal;
    // A private network namespace (the fixed port, the 127.0.0.2 "device") and a private display
    // server: Xvfb; a headless sway with two monitors, the first for the touches and the
    // listener, the second for the app's window; or a headless mutter, where the app's windows
    // open where mutter puts them, below the strip the touches land on.
    if (!std::getenv("PELLORA_TOUCHPATH_INSIDE")) {
        setenv("PELLORA_TOUCHPATH_INSIDE", "1", 1);
        setenv("QT_QPA_PLATFORM", wayland ? "wayland" : "xcb", 1);
        if (wlroots) {
            setenv("SWAY_OUTPUTS", "1280x1024 1280x1024", 1);
            setenv("SWAY_EXTRA_CONFIG",
                   "for_window [app_id=\"touchpath_app\"] move container to output HEADLESS-2", 1);
        }
        const std::string harness = PELLORA_HARNESS;
        std::vector<std::string> command{harness + "/in-netns"};
        if (portal)
            command.insert(command.end(), {harness + "/with-mutter", "--portal", "--"});
        else
            command.push_back(harness + (wlroots ? "/with-sway" : "/with-xvfb"));
        std::vector<char*> args;
        for (std::string& part : command)
            args.push_back(part.data());
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(args[0], args.data());
        std::perror("bench_touchpath: cannot start the harness");
        return 1;
    }

    QGuiApplication gui(argc, argv);
    XListener xListener;
    WaylandListener waylandListener;
    Listener& listener = wayland ? static_cast<Listener&>(waylandListener) : xListener;
    if (wayland ? !waylandListener.open() : !xListener.open()) {
        std::fprintf(stderr, "bench_touchpath: no %s\n",
                     wayland ? "Wayland window on the first monitor" : "X server with XInput 2");
        return 1;
    }
    const std::string dir = directoryOf(argv[0]);
    const auto subject = [&](std::string name, std::string program, bool isApp,
                             std::vector<std::string> args) {
        Subject made;
        made.name = std::move(name);
        made.path = dir + "/" + program;
        made.args = std::move(args);
        if (portal && isApp) {
            made.readyLine = "Remote control of the pointer started";
            made.consents = true;
        }
        return made;
    };
    const std::string referenceProgram = portal    ? "touchpath_portal_reference"
                                         : wlroots ? "touchpath_reference_wlroots"
                                                   : "touchpath_reference";
    Subject app = subject("app", "touchpath_app", true, {});
    Subject reference = subject("reference", referenceProgram, false, {});
    Subject appUnderLoad = subject("app under GUI load", "touchpath_app", true, {"--gui-load"});
    Subject referenceBeside =
        subject("reference beside the app", referenceProgram, false, {"--beside-app"});

    // Latency: alternating blocks at `rate`, so changes in machine load hit both alike.
    // p50 over every sample; p99 per block, then the median of the blocks, which is stable where
    // one p99 over everything mostly measures the scheduler's worst moment.
    const int blocks = envInt("PELLORA_TOUCHPATH_BLOCKS", 10);
    const int perBlock = envInt("PELLORA_TOUCHPATH_SAMPLES", 2000);
    const int rate = envInt("PELLORA_TOUCHPATH_RATE", 1000);
    const int loadRate = envInt("PELLORA_TOUCHPATH_LOAD_RATE", 500);
    constexpr int warmup = 50;
    Result appLatency, referenceLatency;
    std::vector<double> appBlockP99, referenceBlockP99;
    std::vector<double> appSecondWorst, referenceSecondWorst;
    std::vector<double> appRecurring, referenceRecurring;
    for (int block = 0; block < blocks; ++block) {
        for (Subject* subject : {&reference, &app}) {
            Result r = runPhase(listener, {subject}, rate, perBlock + warmup, warmup).front();
            Result& total = subject == &app ? appLatency : referenceLatency;
            (subject == &app ? appBlockP99 : referenceBlockP99)
                .push_back(percentile(r.latenciesUs, 99));
            addPerSecondWorst(r.latenciesUs, rate,
                              subject == &app ? appSecondWorst : referenceSecondWorst);
            if (const double mark = recurringSecondMark(r.latenciesUs, rate); mark >= 0)
                (subject == &app ? appRecurring : referenceRecurring).push_back(mark);
            total.sent += r.sent;
            total.seen += r.seen;
            total.latenciesUs.insert(total.latenciesUs.end(), r.latenciesUs.begin(),
                                     r.latenciesUs.end());
        }
    }
    // Loss: 10 000 datagrams at `rate`.
    const int lossCount = envInt("PELLORA_TOUCHPATH_LOSS_SAMPLES", 10'000);
    const Result referenceFlood =
        runPhase(listener, {&reference}, rate, lossCount + warmup, warmup).front();
    const Result appFlood = runPhase(listener, {&app}, rate, lossCount + warmup, warmup).front();
    // CPU time, side by side: the app and the reference beside it, sent each datagram at the
    // same moments, so the machine's other work weighs on both alike.
    // In rounds: this machine's other work lands on one round more than another, and the
    // median of the rounds' ratios is the figure.
    const int cpuRounds = std::max(1, envInt("PELLORA_TOUCHPATH_CPU_ROUNDS", 3));
    std::vector<std::vector<Result>> cpuSide;
    for (int round = 0; round < cpuRounds; ++round)
        cpuSide.push_back(
            runPhase(listener, {&app, &referenceBeside}, rate, lossCount + warmup, warmup));
    // The GUI thread at work (popovers in a loop, the file dialog, a 1 GiB upload, modal
    // alerts): the app under its own load with the reference beside it, both sent each datagram
    // at the same moments, so a stall of the whole machine (the upload's start, a busy
    // compositor) hits both, and what differs is what the app's own GUI thread adds. Rounds,
    // each with a new app and upload.
    const int loadCount = envInt("PELLORA_TOUCHPATH_LOAD_SAMPLES", 6000);
    const int loadRounds = envInt("PELLORA_TOUCHPATH_LOAD_ROUNDS", 5);
    Result appLoaded, referenceLoaded;
    std::vector<double> appRoundWorst, referenceRoundWorst;
    std::vector<double> appWorstAt, referenceWorstAt;
    const auto worstAt = [loadRate](const std::vector<double>& v) {
        return v.empty()
                   ? -1.0
                   : double(std::max_element(v.begin(), v.end()) - v.begin() + warmup) / loadRate;
    };
    const auto keep = [&](const Result& r, Result& total, std::vector<double>& worst,
                          std::vector<double>& at) {
        total.sent += r.sent;
        total.seen += r.seen;
        total.latenciesUs.insert(total.latenciesUs.end(), r.latenciesUs.begin(),
                                 r.latenciesUs.end());
        worst.push_back(maxOf(r.latenciesUs));
        at.push_back(worstAt(r.latenciesUs));
    };
    for (int round = 0; round < loadRounds; ++round) {
        const std::vector<Result> r =
            runPhase(listener, {&appUnderLoad, &referenceBeside}, loadRate, loadCount, warmup);
        keep(r[0], appLoaded, appRoundWorst, appWorstAt);
        keep(r[1], referenceLoaded, referenceRoundWorst, referenceWorstAt);
    }

    // Instructions per datagram: each subject under callgrind, twice (see callgrindTotal). Slow
    // under the instrumentation, so few and slowly; PELLORA_TOUCHPATH_CALLGRIND=0 leaves it out.
    const int cgCount = envInt("PELLORA_TOUCHPATH_CALLGRIND_SAMPLES", 1000);
    const bool callgrind =
        envInt("PELLORA_TOUCHPATH_CALLGRIND", 1) != 0 && access("/usr/bin/valgrind", X_OK) == 0;
    const auto instructionsPerDatagram = [&](const Subject& plain,
                                             const char* threadFunction) -> double {
        if (!callgrind)
            return NAN;
        char dirTemplate[] = "/tmp/touchpath-callgrind-XXXXXX";
        const char* cgDir = mkdtemp(dirTemplate);
        if (!cgDir)
            return NAN;
        long long totals[2] = {-1, -1};
        for (int run = 0; run < 2; ++run) {
            Subject s;
            s.name = plain.name + " under callgrind";
            s.path = "/usr/bin/valgrind";
            s.args = {"--tool=callgrind", "--separate-threads=yes",
                      std::string("--callgrind-out-file=") + cgDir + "/cg." + std::to_string(run),
                      plain.path};
            s.args.insert(s.args.end(), plain.args.begin(), plain.args.end());
            s.readySeconds = 180;
            const int count = warmup + (run == 0 ? 0 : cgCount);
            runPhase(listener, {&s}, 200, count + warmup, warmup);
            DIR* dir = opendir(cgDir);
            while (dir && totals[run] < 0) {
                dirent* entry = readdir(dir);
                if (!entry)
                    break;
                const std::string name = entry->d_name;
                const std::string prefix = "cg." + std::to_string(run);
                if (name.compare(0, prefix.size(), prefix) != 0)
                    continue;
                const std::string file = std::string(cgDir) + "/" + name;
                if (fileHolds(file, threadFunction))
                    totals[run] = callgrindTotal(file);
            }
            if (dir)
                closedir(dir);
        }
        const std::string cleanup = std::string("rm -rf ") + cgDir;
        (void)!std::system(cleanup.c_str());
        if (totals[0] < 0 || totals[1] < 0)
            return NAN;
        return double(totals[1] - totals[0]) / cgCount;
    };
    const double refInstructions = instructionsPerDatagram(reference, "recvfrom");
    const double appInstructions = instructionsPerDatagram(app, "UdpTouchReceiver::receive");

    const double appP50 = percentile(appLatency.latenciesUs, 50);
    const double refP50 = percentile(referenceLatency.latenciesUs, 50);
    const double appP99 = median(appBlockP99), refP99 = median(referenceBlockP99);
    std::printf("touch path: datagram sent -> button event seen %s, %d datagrams/s, %d "
                "alternating blocks of %d\n",
                portal    ? "by a window on mutter (RemoteDesktop portal backend)"
                : wlroots ? "by a window on sway (wlroots virtual pointer backend)"
                          : "at the X server (Xvfb, XTest backend)",
                rate, blocks, perBlock);
    std::printf("  reference  p50 %8.1f us   p99 %8.1f us (median of blocks, %.1f to %.1f)   "
                "(seen %d of %d)\n",
                refP50, refP99, minOf(referenceBlockP99), maxOf(referenceBlockP99),
                referenceLatency.seen, referenceLatency.sent);
    std::printf("  app        p50 %8.1f us   p99 %8.1f us (median of blocks, %.1f to %.1f)   "
                "(seen %d of %d)\n",
                appP50, appP99, minOf(appBlockP99), maxOf(appBlockP99), appLatency.seen,
                appLatency.sent);
    std::printf("  ratio app/reference   p50 %.2f (goal <= 1.1)   p99 %.2f (goal <= 1.2)\n",
                appP50 / refP50, appP99 / refP99);
    // The quietest second's worst is where the machine's own noise (other programs, the
    // scheduler) hides least: once-a-second work on the touch thread lifts even that one.
    const double refSecond = median(referenceSecondWorst), appSecond = median(appSecondWorst);
    const double refQuiet = minOf(referenceSecondWorst), appQuiet = minOf(appSecondWorst);
    std::printf("  worst datagram of each second (the refresh marks), over %zu seconds: median   "
                "reference %.1f us   app %.1f us   ratio %.2f;   quietest second   reference %.1f "
                "us   app %.1f us   ratio %.2f (goal <= 1.2, as p99)\n",
                appSecondWorst.size(), refSecond, appSecond, appSecond / refSecond, refQuiet,
                appQuiet, appQuiet / refQuiet);
    std::printf("  worst datagram that recurs once a second (median of blocks): reference %.1f "
                "us   app %.1f us   ratio %.2f\n",
                median(referenceRecurring), median(appRecurring),
                median(appRecurring) / median(referenceRecurring));
    std::printf("%d datagrams/s, %d of them: lost   reference %d of %d   app %d of %d   (goal 0)\n",
                rate, lossCount, referenceFlood.sent - referenceFlood.seen, referenceFlood.sent,
                appFlood.sent - appFlood.seen, appFlood.sent);
    std::printf("  CPU per datagram (user + system, whole process, side by side, %d rounds of %d "
                "datagrams):\n",
                cpuRounds, lossCount);
    std::vector<double> cpuRatios;
    for (int round = 0; round < cpuRounds; ++round) {
        const std::vector<Result>& r = cpuSide[size_t(round)];
        const double refCpu = double(r[1].cpuNs) / lossCount / 1000.0;
        const double appCpu = double(r[0].cpuNs) / lossCount / 1000.0;
        const double appThreadCpu = double(r[0].touchThreadCpuNs) / lossCount / 1000.0;
        cpuRatios.push_back(appCpu / refCpu);
        std::printf("    round %d: reference %.2f us   app %.2f us (its touch thread %.2f us)   "
                    "ratio %.2f\n",
                    round + 1, refCpu, appCpu, appThreadCpu, appCpu / refCpu);
    }
    std::printf("    ratio, median of the rounds %.2f (goal <= 1.1)\n", median(cpuRatios));
    std::printf("  alone, in the loss runs: reference %.2f us   app %.2f us   ratio %.2f\n",
                double(referenceFlood.cpuNs) / lossCount / 1000.0,
                double(appFlood.cpuNs) / lossCount / 1000.0,
                double(appFlood.cpuNs) / double(referenceFlood.cpuNs));
    if (callgrind)
        std::printf("  user-space instructions per datagram (callgrind, the touch thread, %d "
                    "datagrams): reference %.0f   app %.0f   ratio %.2f (goal <= 1.5)\n",
                    cgCount, refInstructions, appInstructions, appInstructions / refInstructions);
    else
        std::printf("  user-space instructions per datagram: not measured (no valgrind, or "
                    "PELLORA_TOUCHPATH_CALLGRIND=0)\n");
    const double appWorst = maxOf(appLoaded.latenciesUs),
                 refWorst = maxOf(referenceLoaded.latenciesUs);
    std::printf("under GUI load (popovers, file dialog, 1 GiB upload, modal alerts), %d "
                "datagrams/s to each, side by side, %d rounds of %d:\n",
                loadRate, loadRounds, loadCount);
    std::printf("  reference  p50 %8.1f us   p99 %8.1f us   worst %8.1f us   (seen %d of %d)\n",
                percentile(referenceLoaded.latenciesUs, 50),
                percentile(referenceLoaded.latenciesUs, 99), refWorst, referenceLoaded.seen,
                referenceLoaded.sent);
    std::printf("  app        p50 %8.1f us   p99 %8.1f us   worst %8.1f us   (seen %d of %d)\n",
                percentile(appLoaded.latenciesUs, 50), percentile(appLoaded.latenciesUs, 99),
                appWorst, appLoaded.seen, appLoaded.sent);
    std::printf("  p99.9      reference %8.1f us   app %8.1f us\n",
                percentile(referenceLoaded.latenciesUs, 99.9),
                percentile(appLoaded.latenciesUs, 99.9));
    for (size_t round = 0; round < appRoundWorst.size(); ++round)
        std::printf("  round %zu worst   reference %8.1f us at %.2f s   app %8.1f us at %.2f s   "
                    "app - reference %8.1f us\n",
                    round + 1, referenceRoundWorst[round], referenceWorstAt[round],
                    appRoundWorst[round], appWorstAt[round],
                    appRoundWorst[round] - referenceRoundWorst[round]);
    std::printf("  worst app - reference   whole run %.1f us (goal <= 1000)   median of rounds "
                "%.1f us\n",
                appWorst - refWorst, median(appRoundWorst) - median(referenceRoundWorst));
    const bool ok = appLatency.seen > 0 && appP50 / refP50 <= 1.1 && appP99 / refP99 <= 1.2 &&
                    appFlood.seen == appFlood.sent && appLoaded.seen == appLoaded.sent &&
                    referenceLoaded.seen == referenceLoaded.sent && appWorst - refWorst <= 1000;
    return ok ? 0 : 2;
}

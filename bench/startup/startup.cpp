// Start-up cost of the app against a minimal Qt Widgets program, measured the same way in the
// same run: the time from process start (just before fork) to the MapNotify of its first
// top-level window, and the resident set size 5 s after start, when the app is idle.
// Runs on the X display in DISPLAY, which should be a private server with no other clients and
// no window manager (tests/harness/with-xvfb), so the first map seen is the program's own.
// A third program splits the difference: the reference with all of the app's shared libraries
// preloaded, which is what loading and relocating them costs before the app's own code runs.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kMapTimeout = std::chrono::seconds(30);
constexpr auto kIdleAfter = std::chrono::seconds(5);

struct Sample {
    double mapMs;
    long rssKiB; // -1 when not measured
};

long rssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

std::optional<pid_t> windowPid(Display* dpy, Window w)
{
    static const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
        return std::nullopt;
    std::optional<pid_t> pid;
    if (format == 32 && count == 1)
        pid = pid_t(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
    return pid;
}

// Starts the program and waits for its first top-level window to map; with idleRss, also waits
// until 5 s after the start and reads its resident set. preload: an LD_PRELOAD list, or nullptr.
std::optional<Sample> measure(Display* dpy, const char* program, const char* preload, bool idleRss)
{
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, True); // drop what earlier runs left

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return std::nullopt;
    }
    if (pid == 0) {
        if (preload)
            setenv("LD_PRELOAD", preload, 1);
        execl(program, program, static_cast<char*>(nullptr));
        std::fprintf(stderr, "cannot start %s: %s\n", program, std::strerror(errno));
        _exit(127);
    }

    std::optional<double> mapMs;
    const int fd = ConnectionNumber(dpy);
    while (!mapMs) {
        while (XPending(dpy) && !mapMs) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == MapNotify && ev.xmap.event == root && !ev.xmap.override_redirect) {
                const auto owner = windowPid(dpy, ev.xmap.window);
                if (!owner || *owner == pid)
                    mapMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        if (mapMs)
            break;
        const auto left = kMapTimeout - (Clock::now() - start);
        if (left <= Clock::duration::zero() || waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "%s: no window mapped\n", program);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return std::nullopt;
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 50);
    }

    long rss = -1;
    if (idleRss) {
        std::this_thread::sleep_until(start + kIdleAfter);
        rss = rssKiB(pid);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (idleRss && rss < 0)
        return std::nullopt;
    return Sample{*mapMs, rss};
}

// Every shared library the program loads, as ldd resolves them, joined for LD_PRELOAD.
std::string sharedLibraries(const std::string& program)
{
    std::string list;
    FILE* ldd = popen(("ldd '" + program + "'").c_str(), "r");
    if (!ldd)
        return list;
    char line[4096];
    while (std::fgets(line, sizeof line, ldd)) {
        // "\tlibfoo.so.1 => /usr/lib/.../libfoo.so.1 (0x...)"
        const char* arrow = std::strstr(line, "=> /");
        if (!arrow)
            continue;
        std::string path(arrow + 3);
        path = path.substr(0, path.find(' '));
        if (!list.empty())
            list += ':';
        list += path;
    }
    pclose(ldd);
    return list;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
} // namespace

int main(int argc, char* argv[])
{
    const char* app = PELLORA_APP_BINARY;
    const char* reference = PELLORA_REFERENCE_BINARY;
    int runs = 15;
    int rssRuns = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--rss-runs" && i + 1 < argc)
            rssRuns = std::max(1, std::atoi(argv[++i]));
        else if (a == "--app" && i + 1 < argc)
            app = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--rss-runs N] [--app PATH]\n", argv[0]);
            return 2;
        }
    }

    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fputs("No X display: run under tests/harness/with-xvfb.\n", stderr);
        return 1;
    }
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const std::string appLibraries = sharedLibraries(app);
    if (appLibraries.empty()) {
        std::fprintf(stderr, "cannot list the shared libraries of %s\n", app);
        return 1;
    }

    struct Subject {
        const char* label;
        const char* program;
        const char* preload;
        std::vector<double> ms;
        std::vector<long> kib;
    };
    Subject subjects[] = {
        {"app", app, nullptr, {}, {}},
        {"reference", reference, nullptr, {}, {}},
        {"reference + app's libraries", reference, appLibraries.c_str(), {}, {}},
    };

    // One unmeasured start of each warms the page cache. Then they take turns, so drift in the
    // machine's load falls on all alike. Timing runs end at the map; the idle runs take 5 s each.
    for (Subject& s : subjects)
        if (!measure(dpy, s.program, s.preload, false))
            return 1;
    for (int i = 0; i < runs + rssRuns; ++i) {
        const bool idle = i >= runs;
        for (Subject& s : subjects) {
            const auto sample = measure(dpy, s.program, s.preload, idle);
            if (!sample)
                return 1;
            if (idle)
                s.kib.push_back(sample->rssKiB);
            else
                s.ms.push_back(sample->mapMs);
        }
    }

    std::printf("%-28s %10s %10s %12s\n", "", "map: min", "median", "idle RSS");
    for (const Subject& s : subjects)
        std::printf("%-28s %7.1f ms %7.1f ms %8ld KiB\n", s.label,
                    *std::min_element(s.ms.begin(), s.ms.end()), median(s.ms), median(s.kib));

    // The best run is the least disturbed by other load on the machine, so the split into
    // libraries and own work uses it; the goal is judged on the median.
    const auto best = [](const Subject& s) {
        return *std::min_element(s.ms.begin(), s.ms.end());
    };
    const Subject& a = subjects[0];
    const Subject& r = subjects[1];
    const Subject& l = subjects[2];
    const long mApp = median(a.kib), mRef = median(r.kib), mLib = median(l.kib);
    std::printf("\n%d timing runs and %d idle runs of each\n", runs, rssRuns);
    std::printf("the app's extra (best runs): loading its shared libraries %+.1f ms %+ld KiB, its "
                "own start-up %+.1f ms %+ld KiB\n",
                best(l) - best(r), mLib - mRef, best(a) - best(l), mApp - mLib);
    const double timeRatio = median(a.ms) / median(r.ms);
    const double rssRatio = double(mApp) / double(mRef);
    std::printf("start-up time ratio (to first window mapped): %.2f  (goal <= 1.5)%s  best runs: "
                "%.2f\n",
                timeRatio, timeRatio <= 1.5 ? "" : "  OVER", best(a) / best(r));
    std::printf("idle RSS ratio (5 s after start):            %.2f  (goal <= 1.5)%s\n", rssRatio,
                rssRatio <= 1.5 ? "" : "  OVER");
    XCloseDisplay(dpy);
    return 0;
}

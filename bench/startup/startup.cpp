// Start-up cost of the app against a minimal Qt Widgets program, measured the same way in the
// same run: the time from process start (just before fork) to the MapNotify of its first
// top-level window, and the resident set size 5 s after start, when the app is idle.
// Runs on the X display in DISPLAY, which should be a private server with no other clients and
// no window manager (tests/harness/with-xvfb), so the first map seen is the program's own.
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
    long rssKiB;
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

// Starts the program and waits for its first top-level window to map.
std::optional<Sample> measure(Display* dpy, const char* program)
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

    std::this_thread::sleep_until(start + kIdleAfter);
    const long rss = rssKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (rss < 0)
        return std::nullopt;
    return Sample{*mapMs, rss};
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
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--app" && i + 1 < argc)
            app = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--app PATH]\n", argv[0]);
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

    // One unmeasured start of each warms the page cache; then they alternate, so drift in the
    // machine's load falls on both alike.
    if (!measure(dpy, reference) || !measure(dpy, app))
        return 1;
    std::vector<double> appMs, refMs;
    std::vector<long> appRss, refRss;
    for (int i = 0; i < runs; ++i) {
        const auto r = measure(dpy, reference);
        const auto a = measure(dpy, app);
        if (!r || !a)
            return 1;
        refMs.push_back(r->mapMs);
        refRss.push_back(r->rssKiB);
        appMs.push_back(a->mapMs);
        appRss.push_back(a->rssKiB);
        std::printf("run %d: app %7.1f ms %7ld KiB   reference %7.1f ms %7ld KiB\n", i + 1,
                    a->mapMs, a->rssKiB, r->mapMs, r->rssKiB);
    }

    const double tApp = median(appMs), tRef = median(refMs);
    const long mApp = median(appRss), mRef = median(refRss);
    std::printf("\nmedian of %d: app %.1f ms, %ld KiB; reference %.1f ms, %ld KiB\n", runs, tApp,
                mApp, tRef, mRef);
    const double timeRatio = tApp / tRef, rssRatio = double(mApp) / double(mRef);
    std::printf("start-up time ratio (to first window mapped): %.2f  (goal <= 1.5)%s\n", timeRatio,
                timeRatio <= 1.5 ? "" : "  OVER");
    std::printf("idle RSS ratio (5 s after start):            %.2f  (goal <= 1.5)%s\n", rssRatio,
                rssRatio <= 1.5 ? "" : "  OVER");
    XCloseDisplay(dpy);
    return 0;
}

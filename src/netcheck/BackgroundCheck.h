#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

class QObject;

// Runs checks that block (sockets, D-Bus calls with limits, a child process) on threads of their
// own, and hands each one's answer to `context`'s thread; an answer for a context that is gone
// is dropped. Its end waits for the checks still running, each bounded by its own limits.
class BackgroundCheck {
public:
    BackgroundCheck() = default;
    BackgroundCheck(const BackgroundCheck&) = delete;
    BackgroundCheck& operator=(const BackgroundCheck&) = delete;
    ~BackgroundCheck();

    // `work` runs on a new thread; what it returns runs on `context`'s thread.
    void run(QObject* context, std::function<std::function<void()>()> work);

private:
    struct Job {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    std::list<std::unique_ptr<Job>> m_jobs;
};

#pragma once

#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <thread>

namespace chaos {

// What the process itself holds, from /proc/self.
qint64 rssKiB();
int openFds();
// Every open descriptor and what it points at; sockets with their addresses.
QString fdList();

// Watches the main thread from a thread of its own: a main thread that does not get back to its
// event loop for kStallMs is a frozen window. The watchdog then prints every thread's stack
// (through gdb, when it is there) so the run says where.
constexpr qint64 kStallMs = 15000;
class Watchdog {
public:
    explicit Watchdog(FILE* report);
    ~Watchdog();
    int stalls() const { return m_stalls.load(); }

private:
    void watch();
    FILE* m_report;
    QTimer m_beat;
    std::atomic<long> m_ticks{0};
    std::atomic<int> m_stalls{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace chaos

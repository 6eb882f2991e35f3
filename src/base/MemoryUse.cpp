#include "base/MemoryUse.h"

#include <QTimer>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedMemoryReturned()
{
#if defined(__GLIBC__)
    // glibc's own defaults; setting them turns its moving thresholds off.
    constexpr int kThreshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kThreshold);
    mallopt(M_TRIM_THRESHOLD, kThreshold);
#endif
}

void trimFreedMemoryPeriodically(QObject* owner)
{
#if defined(__GLIBC__)
    auto* timer = new QTimer(owner);
    timer->setTimerType(Qt::VeryCoarseTimer);
    QObject::connect(timer, &QTimer::timeout, [] { malloc_trim(0); });
    timer->start(std::chrono::seconds(30));
#else
    (void)owner;
#endif
}

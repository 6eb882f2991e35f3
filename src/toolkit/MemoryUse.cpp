#include "MemoryUse.h"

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

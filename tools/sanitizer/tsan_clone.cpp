// Linked into every program of the ThreadSanitizer build (and only there).
//
// QProcess starts a child with clone(CLONE_PIDFD | SIGCHLD), called from Qt. ThreadSanitizer's
// own clone() treats that as a fork and then fails its internal check in the child
// ("CHECK failed: tsan_rtl.cpp ... thr->slot"), which ends every test that starts a process.
// Its clone() is a weak symbol, so this strong one takes the call and passes it straight to the
// C library's. The child only sets itself up and calls execve, as after a vfork, so it needs none
// of the sanitizer's fork handling.
#include <cstdarg>
#include <dlfcn.h>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list more;
    va_start(more, arg);
    void* parentTid = va_arg(more, void*);
    void* tls = va_arg(more, void*);
    void* childTid = va_arg(more, void*);
    va_end(more);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

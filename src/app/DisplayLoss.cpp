#include "app/DisplayLoss.h"

#include "base/Diagnostics.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<bool> g_armed{false};

void endAtDisplayLoss()
{
    if (!g_armed.exchange(false))
        return;
    qCInfo(lcApp).noquote() << "The display has gone; quitting";
    flushDiagnostics(std::chrono::milliseconds(500));
    std::_Exit(1);
}
} // namespace

DisplayLossExit::DisplayLossExit()
{
    static const bool registered = [] {
        std::atexit(endAtDisplayLoss);
        return true;
    }();
    (void)registered;
    g_armed = true;
}

DisplayLossExit::~DisplayLossExit()
{
    g_armed = false;
}

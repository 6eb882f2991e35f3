#include "netcheck/FirewallProbe.h"

std::optional<FirewallState> queryFirewalls(const FirewallProbes& probes)
{
    for (const auto& probe : probes) {
        if (auto state = probe->query())
            return state;
    }
    return std::nullopt;
}

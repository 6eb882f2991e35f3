#pragma once

#include "netcheck/FirewallProbe.h"

#include <QString>

// firewalld, asked over the system bus (org.fedoraproject.FirewallD1): its default zone's
// services and ports. Its query methods need no root. Absent when firewalld is not on the bus or
// does not answer within the call limit.
class FirewalldProbe final : public FirewallProbe {
public:
    // The firewalld service the package installs; it opens the touch port.
    static QString serviceName();
    static constexpr int kCallTimeoutMs = 1000;

    std::optional<FirewallState> query() const override;
};

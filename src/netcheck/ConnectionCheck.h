#pragma once

#include "netcheck/FirewallProbe.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// One finding of "Check connection", in plain words with what to do.
struct CheckResult {
    enum class Status { Fine, Problem, Note };
    Status status = Status::Note;
    QString text;
};

// The checks a helpful colleague would make when no display is found or touches do not arrive,
// each without root and within its own short limit, run side by side: avahi-daemon, the route
// and the local address the enable request would carry, multicast DNS on that route's
// interface, the display's control port, and the firewall. run() blocks for at most a few
// seconds, so it runs off the window's thread (BackgroundCheck).
class ConnectionCheck {
    Q_DECLARE_TR_FUNCTIONS(ConnectionCheck)
public:
    static constexpr quint16 kControlPort = 5000;

    struct Options {
        std::chrono::milliseconds connectTimeout{2000};
        std::chrono::milliseconds mdnsTimeout{2500};
        // The firewalls to ask, in order; none: no firewall finding.
        std::function<FirewallProbes()> makeFirewallProbes;
    };

    explicit ConnectionCheck(Options options) : m_options(std::move(options)) {}

    // `deviceAddress`: the paired display's dotted address, when there is one.
    QList<CheckResult> run(const std::optional<QString>& deviceAddress) const;

    // The findings about one firewall's answer (nothing when it lets both in).
    static QList<CheckResult> firewallFindings(const FirewallState& state);

private:
    Options m_options;
};

#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// What the running firewall says about the two kinds of traffic the app needs to come in.
struct FirewallState {
    // The firewall's own name, as its user knows it ("firewalld", "ufw", "nftables").
    QString firewall;
    // Whether the display's touch datagrams (UDP 41863) may come in.
    bool touchPortOpen = true;
    // Whether multicast DNS answers (UDP 5353) may come in; absent when it cannot tell.
    std::optional<bool> mdnsOpen;
    // The one command that opens the touch port on this firewall.
    QString openTouchPortCommand;
    // The one command that opens multicast DNS; empty where the firewall has none to give.
    QString openMdnsCommand;
};

// One firewall's answer, read without root. query() may block for a short, bounded time, so it
// runs off the window's thread. Absent: this firewall is not running, or it cannot tell.
class FirewallProbe {
public:
    static constexpr quint16 kTouchPort = 41863;
    static constexpr quint16 kMdnsPort = 5353;

    virtual ~FirewallProbe() = default;
    virtual std::optional<FirewallState> query() const = 0;
};

using FirewallProbes = std::vector<std::unique_ptr<FirewallProbe>>;

// The first answer of `probes`, in their order (the composition root puts the front ends,
// firewalld and ufw, before the nftables they drive).
std::optional<FirewallState> queryFirewalls(const FirewallProbes& probes);

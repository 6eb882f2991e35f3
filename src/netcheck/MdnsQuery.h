#pragma once

#include <QString>
#include <chrono>
#include <optional>

// Asks the network once, by multicast DNS on the interface that carries `localAddress` (host
// byte order), for the displays' service type, as avahi-daemon itself would: from port 5353 (the
// port shared with the daemon) to 224.0.0.251, so the answers come back the way the daemon's do
// and meet the same firewall. Returns the dotted address of the first other host that answers
// within `timeout`, or nothing.
std::optional<QString> askMulticastDns(quint32 localAddress, std::chrono::milliseconds timeout);

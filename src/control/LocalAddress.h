#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The computer's own IPv4 address, which the touchback request and the ping carry so the device
// knows where to send touches. Linux names no primary interface, so the address comes from the
// interface that routes to the paired device, or from the IPv4 default route's interface when
// there is no device. On that interface: IPv4 only, the exact name, the last address listed wins,
// and empty text when there is none. Nothing is cached: addresses and routes change under us.

// One entry of the operating system's interface address list.
struct InterfaceAddressEntry {
    QByteArray name;
    // The socket address as bytes, with its own length; absent when the entry has none.
    std::optional<QByteArray> address;
};
using InterfaceAddressList = std::vector<InterfaceAddressEntry>;

// The system's list (getifaddrs), or nothing when it cannot be had.
std::optional<InterfaceAddressList> systemInterfaceAddresses();

// The IPv4 address of one entry (host byte order); absent for other families and short entries.
std::optional<quint32> ipv4Of(const InterfaceAddressEntry& entry);

// Every IPv4 address on exactly `interfaceName`, in list order (host byte order).
std::vector<quint32> ipv4AddressesOn(const InterfaceAddressList& entries,
                                     const QByteArray& interfaceName);

// The walk: the last IPv4 address on exactly `interfaceName` as numeric text, or empty text.
// An address that cannot be converted gives empty text, which replaces the result all the same.
QString ipv4AddressOnInterface(const InterfaceAddressList& entries,
                               const QByteArray& interfaceName);

// The first interface in list order that carries the IPv4 address `ipv4` (host byte order).
QByteArray interfaceCarrying(const InterfaceAddressList& entries, quint32 ipv4);

// The interface of the IPv4 default route in the text of /proc/net/route: the lowest metric
// among the routes that are up, the first listed on a tie; empty when there is none.
QByteArray defaultRouteInterface(const QByteArray& procNetRoute);

// The source address the kernel picks towards `device` (host byte order), found with a connected
// UDP socket, which sends nothing. Honours policy routing, unlike reading the main table.
std::optional<quint32> sourceAddressTowards(quint32 device);

// The interface that routes to `device` (host byte order): the one carrying the source address
// the kernel picks towards it. Empty when there is no route.
QByteArray interfaceTowards(quint32 device);

// The interface whose address the device should be told: the one that routes to `deviceAddress`
// (a dotted-decimal IPv4 address), else the default route's. Empty when neither is found.
QByteArray localInterfaceName(const std::optional<QString>& deviceAddress);

// The local address for a request to `deviceAddress`; empty text when there is none.
QString localIPAddress(const std::optional<QString>& deviceAddress = std::nullopt);

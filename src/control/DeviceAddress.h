#pragma once

#include <QList>
#include <QString>
#include <optional>

// Which IPv4 addresses may stand for a display device. Requests go to a device's address and its
// touches are taken from it, so an address that names this computer, nobody in particular or a
// group must never become one: unspecified (0/8), loopback (127/8), multicast (224/4, link-local
// multicast included), reserved (240/4) and broadcast (255.255.255.255), and this computer's own
// addresses. Every routed unicast address stays: panels may sit on another subnet.

// Why `address` (host byte order) cannot be a device's, as what it is instead ("a loopback
// address", "this computer's own address"); nothing when it can be.
std::optional<QString> deviceAddressRejection(quint32 address, const QList<quint32>& ownAddresses);

// Every IPv4 address on this computer's interfaces (host byte order), read afresh.
QList<quint32> ownIPv4Addresses();

// A dotted-decimal IPv4 address as a person types it: four decimal octets 0-255, no leading
// zeros (inet_aton would read "010" as octal), nothing around it. Host byte order.
std::optional<quint32> parseDottedIPv4(const QString& text);

// The address as a device identifier: 8 upper-case hexadecimal digits, most significant octet
// first ("C0A8010A" for 192.168.1.10).
QString identifierOfIPv4(quint32 address);

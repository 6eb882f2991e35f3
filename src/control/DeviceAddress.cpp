#include "control/DeviceAddress.h"

#include "control/LocalAddress.h"

#include <QStringList>

// The words go to the log as they are; a window shows them translated (context "DeviceAddress").
std::optional<QString> deviceAddressRejection(quint32 address, const QList<quint32>& ownAddresses)
{
    const quint32 first = address >> 24;
    if (first == 0)
        return QStringLiteral(QT_TRANSLATE_NOOP("DeviceAddress", "an unspecified address"));
    if (first == 127)
        return QStringLiteral(QT_TRANSLATE_NOOP("DeviceAddress", "a loopback address"));
    if ((address & 0xF0000000u) == 0xE0000000u)
        return QStringLiteral(QT_TRANSLATE_NOOP("DeviceAddress", "a multicast address"));
    if (address == 0xFFFFFFFFu)
        return QStringLiteral(QT_TRANSLATE_NOOP("DeviceAddress", "the broadcast address"));
    if ((address & 0xF0000000u) == 0xF0000000u)
        return QStringLiteral(QT_TRANSLATE_NOOP("DeviceAddress", "a reserved address"));
    if (ownAddresses.contains(address))
        return QStringLiteral(QT_TRANSLATE_NOOP("DeviceAddress", "this computer's own address"));
    return std::nullopt;
}

QList<quint32> ownIPv4Addresses()
{
    QList<quint32> own;
    const auto entries = systemInterfaceAddresses();
    if (!entries)
        return own;
    for (const InterfaceAddressEntry& entry : *entries)
        if (const std::optional<quint32> address = ipv4Of(entry))
            own.append(*address);
    return own;
}

std::optional<quint32> parseDottedIPv4(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == QLatin1Char('0')))
            return std::nullopt;
        int octet = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            octet = octet * 10 + (c.unicode() - '0');
        }
        if (octet > 255)
            return std::nullopt;
        address = (address << 8) | quint32(octet);
    }
    return address;
}

QString identifierOfIPv4(quint32 address)
{
    return QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}

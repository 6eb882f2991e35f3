#include "discovery/DeviceCatalogue.h"

#include "base/Diagnostics.h"
#include "control/DeviceAddress.h"
#include "discovery/ServiceNameDecoding.h"

#include <QCoreApplication>
#include <algorithm>

DeviceCatalogue::DeviceCatalogue() : m_ownAddresses(&ownIPv4Addresses) {}

void DeviceCatalogue::setOwnAddresses(std::function<QList<quint32>()> ownAddresses)
{
    m_ownAddresses = std::move(ownAddresses);
}

bool DeviceCatalogue::isListed(const Claim& claim) const
{
    return m_ips.contains(claim.ip) || m_hex.contains(claim.hex);
}

void DeviceCatalogue::append(const Claim& claim)
{
    m_names.append(claim.name);
    m_hex.append(claim.hex);
    m_ips.append(claim.ip);
    m_owners.append(claim.service);
}

bool DeviceCatalogue::serviceDidResolve(const QString& serviceName)
{
    qCInfo(lcDiscovery).noquote()
        << QStringLiteral("Resolved address for service %1").arg(serviceName);
    const auto fields = deviceFieldsFromServiceName(serviceName);
    if (!fields)
        return false;

    bool added = false;
    std::optional<QString> rejection;
    const auto address = dottedAddressFromIdentifier(fields->hex);
    // A service resolved again changes nothing: it holds its row, or waits for one already.
    const bool known = m_owners.contains(serviceName) ||
                       std::any_of(m_waiting.cbegin(), m_waiting.cend(),
                                   [&](const Claim& c) { return c.service == serviceName; });
    if (address && !known) {
        rejection = deviceAddressRejection(*parseDottedIPv4(*address), m_ownAddresses());
        const Claim claim{serviceName, fields->name, fields->hex, *address};
        if (rejection) {
            // never listed
        } else if (isListed(claim)) {
            m_waiting.append(claim);
        } else {
            append(claim);
            added = true;
        }
    }
    qCInfo(lcDiscovery).noquote()
        << QStringLiteral("Resolved address for service %1 : %2").arg(fields->name, fields->hex);
    if (rejection)
        qCInfo(lcDiscovery).noquote()
            << QStringLiteral("Not listing service %1: %2 is %3, not a device's")
                   .arg(serviceName, *address, *rejection);
    return added;
}

bool DeviceCatalogue::serviceWasRemoved(const QString& serviceName)
{
    m_waiting.removeIf([&](const Claim& c) { return c.service == serviceName; });
    const qsizetype at = rowAddedBy(serviceName);
    if (at < 0)
        return false;
    const QString ip = m_ips.takeAt(at);
    const QString hex = m_hex.takeAt(at);
    m_names.removeAt(at);
    m_owners.removeAt(at);
    // Services that announced the same identity are still there: the first of them that is now
    // free to be listed takes the row's place.
    for (qsizetype i = 0; i < m_waiting.size();) {
        const Claim claim = m_waiting[i];
        if ((claim.ip == ip || claim.hex == hex) && !isListed(claim)) {
            m_waiting.removeAt(i);
            append(claim);
        } else {
            ++i;
        }
    }
    return true;
}

std::optional<QString> DeviceCatalogue::addDeviceByAddress(const QString& dottedAddress)
{
    const auto address = parseDottedIPv4(dottedAddress.trimmed());
    if (!address)
        return QCoreApplication::translate("DeviceCatalogue",
                                           "Not an IPv4 address such as 192.168.1.10");
    if (const auto rejection = deviceAddressRejection(*address, m_ownAddresses()))
        //: %1 is an IPv4 address, %2 what kind of address it is (such as "a loopback address").
        return QCoreApplication::translate("DeviceCatalogue", "%1 is %2, not a device's")
            .arg(dottedAddress.trimmed(),
                 QCoreApplication::translate("DeviceAddress", rejection->toUtf8().constData()));
    const QString ip = dottedAddress.trimmed();
    const Claim claim{QString(), ip, identifierOfIPv4(*address), ip};
    if (isListed(claim))
        return QCoreApplication::translate("DeviceCatalogue", "%1 is listed already").arg(ip);
    append(claim);
    qCInfo(lcDiscovery).noquote()
        << QStringLiteral("Added device %1 : %2 by address").arg(claim.name, claim.hex);
    return std::nullopt;
}

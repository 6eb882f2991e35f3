#include "DeviceCatalogue.h"

#include "Diagnostics.h"
#include "ServiceNameDecoding.h"

bool DeviceCatalogue::serviceDidResolve(const QString& serviceName)
{
    qCInfo(lcDiscovery).noquote()
        << QStringLiteral("Resolved address for service %1").arg(serviceName);
    const auto fields = deviceFieldsFromServiceName(serviceName);
    if (!fields)
        return false;

    bool added = false;
    const auto address = dottedAddressFromIdentifier(fields->hex);
    if (address && !m_ips.contains(*address) && !m_hex.contains(fields->hex)) {
        m_names.append(fields->name);
        m_hex.append(fields->hex);
        m_ips.append(*address);
        added = true;
    }
    qCInfo(lcDiscovery).noquote()
        << QStringLiteral("Resolved address for service %1 : %2").arg(fields->name, fields->hex);
    return added;
}

bool DeviceCatalogue::serviceWasRemoved(const QString& serviceName)
{
    const auto fields = deviceFieldsFromServiceName(serviceName);
    if (!fields)
        return false;
    const auto address = dottedAddressFromIdentifier(fields->hex);
    if (!address || !m_ips.contains(*address) || !m_hex.contains(fields->hex))
        return false;
    const qsizetype at = m_ips.indexOf(*address);
    m_names.removeAt(at);
    m_ips.removeAt(at);
    m_hex.removeAt(at);
    return true;
}

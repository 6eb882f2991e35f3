#pragma once

#include <QStringList>

// The listed devices: three parallel lists, position i of each describing the same device, in
// order of first successful resolution. No address and no identifier occurs twice (exact
// comparison); display names may repeat.
class DeviceCatalogue {
public:
    // A service resolved: decode, filter, deduplicate and append. Writes the two resolution log
    // lines. Returns whether the lists changed.
    bool serviceDidResolve(const QString& serviceName);
    // A service went away: its device leaves the lists if it is listed. Returns whether the lists
    // changed.
    bool serviceWasRemoved(const QString& serviceName);

    const QStringList& pelloraDeviceNames() const { return m_names; }
    const QStringList& pelloraDeviceIPs() const { return m_ips; }
    const QStringList& pelloraDeviceHex() const { return m_hex; }

private:
    QStringList m_names;
    QStringList m_ips;
    QStringList m_hex;
};

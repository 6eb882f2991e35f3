#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

// The listed devices: three parallel lists, position i of each describing the same device, in
// order of first successful resolution. No address and no identifier occurs twice (exact
// comparison); display names may repeat.
//
// Each row remembers the service that added it, and only that service's removal takes it out:
// another host announcing the same identity and withdrawing it cannot hide a panel. A service
// left out because its identity was listed already waits; when the row it duplicates goes, it
// takes that row's place at the end of the list, as if it resolved then.
class DeviceCatalogue {
public:
    DeviceCatalogue();

    // A service resolved: decode, filter, validate the address, deduplicate and append. Writes
    // the two resolution log lines, and one more for an address that is no device's. Returns
    // whether the lists changed.
    bool serviceDidResolve(const QString& serviceName);
    // The row that a service added, or -1.
    qsizetype rowAddedBy(const QString& serviceName) const
    {
        return serviceName.isEmpty() ? -1 : m_owners.indexOf(serviceName);
    }
    // A service went away: the row it added (if any) leaves the lists; a service waiting for
    // its identity may take its place at the end. Returns whether the lists changed.
    bool serviceWasRemoved(const QString& serviceName);

    // A device the user names by its dotted address: listed with the address as its name and its
    // hexadecimal form as identifier, for the rest of the run. Returns why it cannot be listed
    // (not an address, no device's address, listed already), or nothing when it was added.
    std::optional<QString> addDeviceByAddress(const QString& dottedAddress);

    // Whether the row was added by address rather than by an announcement.
    bool isAddedByAddress(qsizetype row) const { return m_owners.at(row).isEmpty(); }

    const QStringList& pelloraDeviceNames() const { return m_names; }
    const QStringList& pelloraDeviceIPs() const { return m_ips; }
    const QStringList& pelloraDeviceHex() const { return m_hex; }

    // Which addresses are this computer's own (read at every check; by default the interfaces').
    void setOwnAddresses(std::function<QList<quint32>()> ownAddresses);

private:
    struct Claim {
        QString service; // empty for a device added by address
        QString name;
        QString hex;
        QString ip;
    };

    bool isListed(const Claim& claim) const;
    void append(const Claim& claim);

    QStringList m_names;
    QStringList m_ips;
    QStringList m_hex;
    QStringList m_owners; // the service that added each row; empty for one added by address
    QList<Claim> m_waiting;
    std::function<QList<quint32>()> m_ownAddresses;
};

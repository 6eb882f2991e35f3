// Service names as DNS-SD delivers them, found and lost in any order, through the catalogue that
// the device list shows. After every step the catalogue must equal a model that follows the
// discovery rules (three fields or more, the family test, decoding from the first eight
// characters, no address that is no device's, no address and no identifier twice, removal only
// of the row the removed service added, a waiting duplicate taking the place of a row that goes,
// the lists in step), and every listed address must be a valid dotted IPv4 unicast address of
// another computer that the identifier stands for.
//
// Input: records separated by 0xFF: an operation byte (even: resolved, odd: removed; bits 1-3
// pick one of eight earlier names to repeat, when set) and the name as UTF-8.
// Runs with -max_len=128 (see flags): a handful of names a run reach every rule at ten times the
// speed of long runs; the 100-device case is in the hostile-input table.

#include "FuzzSupport.h"
#include "discovery/DeviceCatalogue.h"
#include "discovery/ServiceNameDecoding.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QStringList>
#include <cstdio>
#include <vector>

namespace {

struct Entry {
    QString service, name, ip, hex;
    bool operator==(const Entry&) const = default;
};

// This computer's addresses in the run: 10.77.0.1 and 192.168.1.100.
const QList<quint32> kOwnAddresses{0x0A4D0001u, 0xC0A80164u};

// Whether an address may be a device's, by Qt's reading of it where Qt has one.
bool modelAcceptsAddress(const QString& ip)
{
    const QHostAddress address(ip);
    const quint32 v = address.toIPv4Address();
    return !address.isLoopback() && !address.isMulticast() && !address.isBroadcast() &&
           (v >> 24) != 0 && (v >> 28) != 0xF && !kOwnAddresses.contains(v);
}

// The address a well-formed identifier stands for, by the C library's own reading.
std::optional<QString> modelAddress(const QString& hex)
{
    if (hex.size() < 8)
        return std::nullopt;
    QStringList octets;
    for (int i = 0; i < 4; ++i) {
        unsigned int v = 0;
        const QByteArray piece = hex.mid(2 * i, 2).toUtf8();
        if (std::sscanf(piece.constData(), "%x", &v) != 1)
            v = 0;
        if (int(v) < 0 || int(v) > 255)
            return std::nullopt; // a signed piece such as "-1": never an address to talk to
        octets << QString::number(int(v));
    }
    return octets.join(u'.');
}

struct Model {
    std::vector<Entry> entries;
    std::vector<Entry> waiting;

    static bool has(const std::vector<Entry>& list, const QString& service)
    {
        for (const Entry& e : list)
            if (e.service == service)
                return true;
        return false;
    }

    bool hasIp(const QString& ip) const
    {
        for (const Entry& e : entries)
            if (e.ip == ip)
                return true;
        return false;
    }
    bool hasHex(const QString& hex) const
    {
        for (const Entry& e : entries)
            if (e.hex == hex)
                return true;
        return false;
    }

    void resolved(const QString& serviceName)
    {
        const QStringList f = serviceName.split(u'|');
        if (f.size() < 3 || !isPelloraFamily(f[0]))
            return;
        const std::optional<QString> ip = modelAddress(f[2]);
        if (!ip || has(entries, serviceName) || has(waiting, serviceName) ||
            !modelAcceptsAddress(*ip))
            return;
        const Entry entry{serviceName, f[1], *ip, f[2]};
        if (hasIp(*ip) || hasHex(f[2]))
            waiting.push_back(entry);
        else
            entries.push_back(entry);
    }

    void removed(const QString& serviceName)
    {
        std::erase_if(waiting, [&](const Entry& e) { return e.service == serviceName; });
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->service != serviceName)
                continue;
            const Entry gone = *it;
            entries.erase(it);
            std::vector<Entry> still;
            for (const Entry& w : waiting) {
                if ((w.ip == gone.ip || w.hex == gone.hex) && !hasIp(w.ip) && !hasHex(w.hex))
                    entries.push_back(w);
                else
                    still.push_back(w);
            }
            waiting = still;
            return;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("pellora.*=false"));
        return true;
    }();
    (void)quiet;

    FuzzInput in(data, size);
    DeviceCatalogue catalogue;
    catalogue.setOwnAddresses([] { return kOwnAddresses; });
    Model model;
    QStringList seen;
    while (!in.atEnd()) {
        const uint8_t op = in.byte();
        QString name = utf8Text(in.field());
        const int again = (op >> 1) & 7;
        if (again && !seen.isEmpty())
            name = seen[(again - 1) % seen.size()];
        seen << name;

        const bool changed =
            (op & 1) ? catalogue.serviceWasRemoved(name) : catalogue.serviceDidResolve(name);
        const std::vector<Entry> before = model.entries;
        (op & 1) ? model.removed(name) : model.resolved(name);
        FUZZ_CHECK(changed == (model.entries != before));

        const QStringList& names = catalogue.pelloraDeviceNames();
        const QStringList& ips = catalogue.pelloraDeviceIPs();
        const QStringList& hex = catalogue.pelloraDeviceHex();
        FUZZ_CHECK(names.size() == qsizetype(model.entries.size()));
        FUZZ_CHECK(ips.size() == names.size() && hex.size() == names.size());
        // Equal to the model, which never holds an address or identifier twice.
        for (qsizetype i = 0; i < names.size(); ++i) {
            FUZZ_CHECK(names[i] == model.entries[size_t(i)].name);
            FUZZ_CHECK(ips[i] == model.entries[size_t(i)].ip);
            FUZZ_CHECK(hex[i] == model.entries[size_t(i)].hex);
        }
        // Every listed address is one the app may send requests to.
        if (changed) {
            for (const QString& ip : ips) {
                QHostAddress address;
                FUZZ_CHECK(address.setAddress(ip));
                FUZZ_CHECK(address.protocol() == QAbstractSocket::IPv4Protocol);
                FUZZ_CHECK(address.toString() == ip);
                FUZZ_CHECK(modelAcceptsAddress(ip));
            }
        }
    }
    return 0;
}

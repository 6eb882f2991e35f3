#include "control/LocalAddress.h"

#include <QFile>
#include <QList>
#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <limits>
#include <linux/if_packet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

socklen_t addressLength(const sockaddr* address)
{
    switch (address->sa_family) {
    case AF_INET:
        return sizeof(sockaddr_in);
    case AF_INET6:
        return sizeof(sockaddr_in6);
    case AF_PACKET:
        return sizeof(sockaddr_ll);
    default:
        return sizeof(sockaddr);
    }
}

// Copies the bytes into aligned storage; false when they do not even hold a family.
bool toStorage(const QByteArray& bytes, sockaddr_storage& storage, socklen_t& length)
{
    std::memset(&storage, 0, sizeof storage);
    if (size_t(bytes.size()) < sizeof(sa_family_t))
        return false;
    length = socklen_t(std::min(size_t(bytes.size()), sizeof storage));
    std::memcpy(&storage, bytes.constData(), length);
    return true;
}

} // namespace

std::optional<InterfaceAddressList> systemInterfaceAddresses()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    InterfaceAddressList entries;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        InterfaceAddressEntry e;
        e.name = QByteArray(entry->ifa_name ? entry->ifa_name : "");
        if (entry->ifa_addr)
            e.address = QByteArray(reinterpret_cast<const char*>(entry->ifa_addr),
                                   addressLength(entry->ifa_addr));
        entries.push_back(std::move(e));
    }
    freeifaddrs(list);
    return entries;
}

QString ipv4AddressOnInterface(const InterfaceAddressList& entries, const QByteArray& interfaceName)
{
    QString result;
    for (const InterfaceAddressEntry& entry : entries) {
        if (!entry.address)
            continue;
        sockaddr_storage storage;
        socklen_t length = 0;
        if (!toStorage(*entry.address, storage, length) || storage.ss_family != AF_INET)
            continue;
        if (entry.name != interfaceName)
            continue;
        char host[NI_MAXHOST] = {};
        if (getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length, host, sizeof host,
                        nullptr, 0, NI_NUMERICHOST) != 0)
            host[0] = '\0';
        result = QString::fromLatin1(host); // a later address replaces an earlier one
    }
    return result;
}

std::optional<quint32> ipv4Of(const InterfaceAddressEntry& entry)
{
    if (!entry.address || size_t(entry.address->size()) < sizeof(sockaddr_in))
        return std::nullopt;
    sockaddr_in in;
    std::memcpy(&in, entry.address->constData(), sizeof in);
    if (in.sin_family != AF_INET)
        return std::nullopt;
    return ntohl(in.sin_addr.s_addr);
}

std::vector<quint32> ipv4AddressesOn(const InterfaceAddressList& entries,
                                     const QByteArray& interfaceName)
{
    std::vector<quint32> addresses;
    for (const InterfaceAddressEntry& entry : entries)
        if (entry.name == interfaceName)
            if (const std::optional<quint32> address = ipv4Of(entry))
                addresses.push_back(*address);
    return addresses;
}

QByteArray interfaceCarrying(const InterfaceAddressList& entries, quint32 ipv4)
{
    for (const InterfaceAddressEntry& entry : entries)
        if (ipv4Of(entry) == ipv4)
            return entry.name;
    return {};
}

QByteArray defaultRouteInterface(const QByteArray& procNetRoute)
{
    constexpr unsigned routeUp = 0x1; // RTF_UP
    QByteArray best;
    qulonglong bestMetric = std::numeric_limits<qulonglong>::max();
    const QList<QByteArray> lines = procNetRoute.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line names the columns
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 8)
            continue;
        bool okDest = false, okFlags = false, okMetric = false, okMask = false;
        const qulonglong destination = f[1].toULongLong(&okDest, 16);
        const qulonglong flags = f[3].toULongLong(&okFlags, 16);
        const qulonglong metric = f[6].toULongLong(&okMetric, 10);
        const qulonglong mask = f[7].toULongLong(&okMask, 16);
        if (!okDest || !okFlags || !okMetric || !okMask)
            continue;
        if (destination != 0 || mask != 0 || !(flags & routeUp))
            continue;
        if (metric < bestMetric) {
            best = f[0];
            bestMetric = metric;
        }
    }
    return best;
}

std::optional<quint32> sourceAddressTowards(quint32 device)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(5000); // any port: connecting a UDP socket only picks a route
    to.sin_addr.s_addr = htonl(device);
    std::optional<quint32> result;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&from), &length) == 0 &&
        from.sin_family == AF_INET && from.sin_addr.s_addr != 0)
        result = ntohl(from.sin_addr.s_addr);
    ::close(fd);
    return result;
}

QByteArray interfaceTowards(quint32 device)
{
    if (const auto source = sourceAddressTowards(device)) {
        if (const auto entries = systemInterfaceAddresses())
            return interfaceCarrying(*entries, *source);
    }
    return {};
}

QByteArray localInterfaceName(const std::optional<QString>& deviceAddress)
{
    if (deviceAddress) {
        in_addr device{};
        if (inet_pton(AF_INET, deviceAddress->toLatin1().constData(), &device) == 1) {
            const QByteArray name = interfaceTowards(ntohl(device.s_addr));
            if (!name.isEmpty())
                return name;
        }
    }
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return {};
    return defaultRouteInterface(routes.readAll());
}

QString localIPAddress(const std::optional<QString>& deviceAddress)
{
    const QByteArray name = localInterfaceName(deviceAddress);
    if (name.isEmpty())
        return {};
    const auto entries = systemInterfaceAddresses();
    return entries ? ipv4AddressOnInterface(*entries, name) : QString();
}

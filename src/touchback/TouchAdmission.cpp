#include "touchback/TouchAdmission.h"

#include <arpa/inet.h>
#include <cstring>
#include <ctime>
#include <limits>
#include <netinet/in.h>

std::optional<DatagramOrigin> readDatagramOrigin(const sockaddr_storage& from, socklen_t fromLength,
                                                 QByteArrayView control)
{
    if (fromLength < socklen_t(sizeof(sockaddr_in)) || from.ss_family != AF_INET)
        return std::nullopt;
    sockaddr_in sender;
    std::memcpy(&sender, &from, sizeof sender);

    // The control messages are walked with the C library's own bounds-checked macros, over an
    // aligned copy: a cmsghdr must not be read from unaligned bytes.
    alignas(cmsghdr) char buffer[256];
    if (control.isEmpty() || size_t(control.size()) > sizeof buffer)
        return std::nullopt;
    std::memcpy(buffer, control.data(), size_t(control.size()));
    msghdr message{};
    message.msg_control = buffer;
    message.msg_controllen = size_t(control.size());

    std::optional<DatagramOrigin> origin;
    std::optional<qint64> arrivalNs;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        const char* data = reinterpret_cast<const char*>(CMSG_DATA(c));
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS &&
            c->cmsg_len >= CMSG_LEN(sizeof(timespec)) &&
            data + sizeof(timespec) <= buffer + message.msg_controllen) {
            timespec at;
            std::memcpy(&at, data, sizeof at);
            // A time no nanosecond count can hold is no time at all: the touch is then judged
            // without its arrival, as when the socket gives none.
            constexpr qint64 maxSeconds = std::numeric_limits<qint64>::max() / 1'000'000'000 - 1;
            if (at.tv_sec >= 0 && at.tv_sec <= maxSeconds && at.tv_nsec >= 0 &&
                at.tv_nsec < 1'000'000'000)
                arrivalNs = qint64(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
            continue;
        }
        if (origin || c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO ||
            c->cmsg_len < CMSG_LEN(sizeof(in_pktinfo)))
            continue;
        if (data + sizeof(in_pktinfo) > buffer + message.msg_controllen)
            return std::nullopt;
        in_pktinfo info;
        std::memcpy(&info, data, sizeof info);
        origin = DatagramOrigin{ntohl(sender.sin_addr.s_addr), ntohl(info.ipi_addr.s_addr),
                                info.ipi_ifindex};
    }
    if (origin)
        origin->arrivalNs = arrivalNs;
    return origin;
}

std::optional<quint32> parseIPv4Address(const QString& dotted)
{
    in_addr address{};
    if (inet_pton(AF_INET, dotted.toLatin1().constData(), &address) != 1 ||
        dotted.size() > INET_ADDRSTRLEN)
        return std::nullopt;
    return ntohl(address.s_addr);
}

bool isNeverUnicast(quint32 address)
{
    const quint32 top = address >> 24;
    return top == 0 || top >= 224;
}

bool TouchAdmission::admits(const DatagramOrigin& origin) const
{
    // Cheapest first: a flood from any other sender costs one comparison per datagram.
    const std::optional<quint32> device = m_window.device();
    if (!device || origin.source != *device)
        return false;
    if (isNeverUnicast(origin.destination))
        return false;
    // A forged device source from another network arrives on another interface; reverse-path
    // filtering stops that only in its strict mode.
    const int facing = m_routes.interfaceTowards(*device);
    if (facing == 0 || origin.interfaceIndex != facing)
        return false;
    // The subnet's broadcast address is not assigned to the interface, so it ends here.
    return m_routes.isAddressOn(origin.destination, facing);
}

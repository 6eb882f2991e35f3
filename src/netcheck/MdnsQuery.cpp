#include "netcheck/MdnsQuery.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr quint16 kMdnsPort = 5353;

// A standard query (ID 0, one question) for the PTR records of `_airplay._tcp.local`, asking for
// multicast answers.
QByteArray questionPacket()
{
    QByteArray packet("\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00", 12);
    for (const char* label : {"_airplay", "_tcp", "local"}) {
        packet.append(char(qstrlen(label)));
        packet.append(label);
    }
    packet.append("\x00\x00\x0c\x00\x01", 5);
    return packet;
}

struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
} // namespace

std::optional<QString> askMulticastDns(quint32 localAddress, std::chrono::milliseconds timeout)
{
    const Fd socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (socket.fd < 0)
        return std::nullopt;
    const int one = 1;
    ::setsockopt(socket.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(socket.fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(kMdnsPort);
    bound.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(socket.fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0)
        return std::nullopt;
    ip_mreq membership{};
    membership.imr_multiaddr.s_addr = inet_addr("224.0.0.251");
    membership.imr_interface.s_addr = htonl(localAddress);
    ::setsockopt(socket.fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
    in_addr outgoing{htonl(localAddress)};
    ::setsockopt(socket.fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof outgoing);
    const int ttl = 255; // what multicast DNS requires
    ::setsockopt(socket.fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);

    sockaddr_in group{};
    group.sin_family = AF_INET;
    group.sin_port = htons(kMdnsPort);
    group.sin_addr = membership.imr_multiaddr;
    const QByteArray question = questionPacket();
    const auto send = [&] {
        ::sendto(socket.fd, question.constData(), size_t(question.size()), 0,
                 reinterpret_cast<const sockaddr*>(&group), sizeof group);
    };
    send();

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    // A responder holds back an answer it multicast less than a second ago: ask again then.
    auto resendAt = Clock::now() + std::chrono::milliseconds(1000);
    char buffer[9000];
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline)
            return std::nullopt;
        if (now >= resendAt) {
            send();
            resendAt = deadline;
        }
        const auto wait = std::min(deadline, resendAt) - now;
        pollfd p{socket.fd, POLLIN, 0};
        const int ready = ::poll(
            &p, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1);
        if (ready <= 0)
            continue;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(socket.fd, buffer, sizeof buffer, 0,
                                     reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 12 || ntohl(from.sin_addr.s_addr) == localAddress)
            continue;
        const bool isResponse = (quint8(buffer[2]) & 0x80) != 0;
        const int answers = (quint8(buffer[6]) << 8) | quint8(buffer[7]);
        if (isResponse && answers > 0) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            return QString::fromLatin1(text);
        }
    }
}

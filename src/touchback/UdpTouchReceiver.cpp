#include "UdpTouchReceiver.h"

#include "Diagnostics.h"
#include "TouchDatagram.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

UdpTouchReceiver::UdpTouchReceiver(TouchReceiverHost& host,
                                   MouseSimulatorFactory makeMouseSimulator)
    : m_host(host), m_makeMouseSimulator(std::move(makeMouseSimulator))
{
}

UdpTouchReceiver::~UdpTouchReceiver() = default;

void UdpTouchReceiver::start()
{
    // Drop the old socket first: destroying it closes it, which frees the port for this bind.
    m_sendUdpSocket.reset();
    m_sendUdpSocket = std::make_unique<QUdpSocket>();
    QUdpSocket* socket = m_sendUdpSocket.get();
    if (!openSocket(*socket)) {
        m_host.touchPortDidFail(m_lastError);
        return;
    }

    QObject::connect(socket, &QUdpSocket::readyRead, socket,
                     [this, socket] { readPendingDatagrams(socket); });
    qCInfo(lcTouchback).noquote() << "Socket Ready";
    m_host.touchBackDidStart();
}

// The socket is made by hand rather than by QUdpSocket::bind(), so that enabling broadcast,
// binding and starting to receive each fail with their own message. It is dual-stack, so IPv4
// senders arrive IPv4-mapped; where IPv6 is off, plain IPv4.
bool UdpTouchReceiver::openSocket(QUdpSocket& socket)
{
    int family = AF_INET6;
    int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 && errno == EAFNOSUPPORT) {
        family = AF_INET;
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    const int on = 1, off = 0;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        m_lastError = errnoText(error);
        qCInfo(lcTouchback).noquote() << "Error enabling broadcasting: " + m_lastError;
        return false;
    }

    int bound = -1;
    if (family == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(touchPort);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(touchPort);
        bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    if (bound != 0) {
        const int error = errno;
        ::close(fd);
        m_lastError = errnoText(error);
        qCInfo(lcTouchback).noquote() << "Error binding to port: " + m_lastError;
        return false;
    }

    // Qt only re-applies non-blocking and broadcast, which already hold, so a failure here
    // leaves the descriptor ours to close.
    if (!socket.setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadOnly)) {
        ::close(fd);
        m_lastError = socket.errorString();
        qCInfo(lcTouchback).noquote() << "Error receiving: " + m_lastError;
        return false;
    }
    return true;
}

void UdpTouchReceiver::closeSocket()
{
    if (m_sendUdpSocket)
        m_sendUdpSocket->close();
}

void UdpTouchReceiver::readPendingDatagrams(QUdpSocket* socket)
{
    // One datagram at a time, in arrival order, each handled completely before the next.
    while (socket == m_sendUdpSocket.get() && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        handleDatagram(datagram);
    }
}

void UdpTouchReceiver::handleDatagram(const QNetworkDatagram& datagram)
{
    const std::optional<QString> paired = m_host.selectedDeviceIPAddress();
    if (!paired || dottedIPv4Sender(datagram.senderAddress()) != *paired)
        return;
    const std::optional<TouchEvent> touch = parseTouchDatagram(datagram.data());
    if (!touch)
        return;
    if (!m_mouseSimulator)
        m_mouseSimulator = m_makeMouseSimulator();
    m_mouseSimulator->initiateMouseEvent(touch->event, touch->xCoordinate, touch->yCoordinate,
                                         touch->timeStamp);
}

std::optional<QString> dottedIPv4Sender(const QHostAddress& sender)
{
    bool ok = false;
    const quint32 ipv4 = sender.toIPv4Address(&ok);
    if (!ok)
        return std::nullopt;
    return QHostAddress(ipv4).toString();
}

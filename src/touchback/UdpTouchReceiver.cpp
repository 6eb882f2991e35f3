#include "touchback/UdpTouchReceiver.h"

#include "base/Diagnostics.h"
#include "touchback/TouchDatagram.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The largest IPv4 UDP payload.
constexpr qsizetype kMaxDatagram = 65507;
} // namespace

// An open descriptor and the thread that reads it; closing keeps the object, as the socket stays
// referenced until the next start.
//
// The thread blocks in recvmsg, so a datagram is handled the moment the kernel wakes it: no
// event loop, poll or notifier lies between the socket and the desktop.
struct UdpTouchReceiver::Socket {
    int fd = -1;
    std::thread reader;
    std::atomic<bool> closing{false};

    void close()
    {
        if (reader.joinable()) {
            closing.store(true, std::memory_order_release);
            // Wakes the blocked recvmsg (Linux does so even for an unconnected UDP socket, and
            // it returns at once from then on); the reader sees `closing` and ends.
            ::shutdown(fd, SHUT_RD);
            reader.join();
        }
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    ~Socket() { close(); }
};

UdpTouchReceiver::UdpTouchReceiver(MouseSimulatorFactory makeMouseSimulator,
                                   std::shared_ptr<const TouchRoutes> routes)
    : m_makeMouseSimulator(std::move(makeMouseSimulator)), m_routes(std::move(routes)),
      m_admission(m_touchWindow, *m_routes)
{
}

// The reader ends before the members it uses (the mouse simulator, the freshness state) go.
UdpTouchReceiver::~UdpTouchReceiver()
{
    closeSocket();
}

void UdpTouchReceiver::start()
{
    // Drop the old socket first: closing it frees the port for this bind.
    m_socket.reset();
    m_socket = std::make_unique<Socket>();
    const int fd = openSocket();
    if (fd < 0) {
        emit portFailed(m_lastError);
        return;
    }
    m_socket->fd = fd;
    m_freshnessDevice.reset();
    m_staleInBurst = 0;
    m_socket->reader = std::thread([this, socket = m_socket.get()] {
        pthread_setname_np(pthread_self(), "touch receive");
        receive(*socket);
    });
    qCInfo(lcTouchback).noquote() << "Socket Ready";
    emit started();
}

// Enabling broadcast, binding and starting to receive each fail with their own message.
// Returns the descriptor, or -1 after logging.
int UdpTouchReceiver::openSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        m_lastError = errnoText(error);
        qCInfo(lcTouchback).noquote() << "Error enabling broadcasting: " + m_lastError;
        return -1;
    }

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(touchPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        m_lastError = errnoText(error);
        qCInfo(lcTouchback).noquote() << "Error binding to port: " + m_lastError;
        return -1;
    }

    // Without the packet information no datagram could be admitted; without the arrival time
    // none could be told stale.
    if (::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0) {
        const int error = errno;
        ::close(fd);
        m_lastError = errnoText(error);
        qCInfo(lcTouchback).noquote() << "Error receiving: " + m_lastError;
        return -1;
    }
    return fd;
}

void UdpTouchReceiver::closeSocket()
{
    if (m_socket)
        m_socket->close();
}

void UdpTouchReceiver::setTouchWindow(const std::optional<QString>& deviceAddress)
{
    const std::optional<quint32> device =
        deviceAddress ? parseIPv4Address(*deviceAddress) : std::nullopt;
    if (device)
        m_touchWindow.open(*device);
    else
        m_touchWindow.close();
}

void UdpTouchReceiver::receive(const Socket& socket)
{
    // One datagram at a time, in arrival order, each handled completely before the next.
    QByteArray buffer(kMaxDatagram, Qt::Uninitialized);
    for (;;) {
        sockaddr_storage from{};
        alignas(cmsghdr) char
            control[CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(timespec)) + 64];
        iovec io{buffer.data(), size_t(buffer.size())};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t received = ::recvmsg(socket.fd, &message, 0);
        if (socket.closing.load(std::memory_order_acquire))
            return;
        if (received < 0) {
            // Nothing but EINTR is expected of a bound UDP socket; should the kernel keep
            // failing, do not spin on it.
            if (errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        m_datagramsArrived.fetch_add(1, std::memory_order_relaxed);
        if (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC))
            continue;
        const std::optional<DatagramOrigin> origin = readDatagramOrigin(
            from, message.msg_namelen, QByteArrayView(control, qsizetype(message.msg_controllen)));
        if (origin)
            handleDatagram(QByteArrayView(buffer.constData(), received), *origin, socket.fd);
    }
}

void UdpTouchReceiver::handleDatagram(QByteArrayView bytes, const DatagramOrigin& origin, int fd)
{
    if (!m_admission.admits(origin))
        return;
    const std::optional<TouchEventBytes> touch = parseTouchDatagramBytes(bytes);
    if (!touch)
        return;
    if (!m_mouseSimulator)
        m_mouseSimulator = m_makeMouseSimulator();

    if (m_freshnessDevice != origin.source) {
        m_freshness.reset();
        m_freshnessDevice = origin.source;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    const TouchFreshness::Verdict verdict = m_freshness.judge(
        origin.arrivalNs ? std::optional<qint64>(*origin.arrivalNs / 1'000'000) : std::nullopt,
        nowNs / 1'000'000, touch->timeStamp);
    if (verdict.stale) {
        m_mouseSimulator->dropStaleTouch(touchWordOf(touch->event));
        ++m_staleInBurst;
        m_longestStaleWaitMs = std::max(m_longestStaleWaitMs, verdict.waitedMs);
        // The run ends with the queue: what came in while the program stood still is all there.
        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) != 0 || queued == 0)
            endStaleBurst();
        return;
    }
    if (m_staleInBurst)
        endStaleBurst();
    m_mouseSimulator->initiateMouseEvent(*touch);
}

void UdpTouchReceiver::endStaleBurst()
{
    qCInfo(lcTouchback).noquote()
        << QStringLiteral("Dropped %1 stale touch events (the longest had waited %2 ms)")
               .arg(m_staleInBurst)
               .arg(m_longestStaleWaitMs);
    m_staleInBurst = 0;
    m_longestStaleWaitMs = 0;
}

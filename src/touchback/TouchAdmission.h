#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <optional>
#include <sys/socket.h>

// Which touch datagrams may move the pointer. The protocol has no authentication, so the
// receiver accepts as little as it allows: only while touchback is on, only from the device that
// the current enable request went to, only addressed to this computer's own unicast address and
// only on the interface that routes to that device. Nothing here depends on the thread it runs
// on: the socket's metadata comes in as values, the dashboard's state through a TouchWindow.

// How a datagram arrived, as the socket reports it. IPv4 addresses in host byte order.
struct DatagramOrigin {
    quint32 source = 0;
    // The destination of the IP header (a broadcast or multicast address stays one here).
    quint32 destination = 0;
    // The interface it arrived on.
    int interfaceIndex = 0;
    // When the kernel received it (SO_TIMESTAMPNS), in nanoseconds of the wall clock; absent
    // when the socket did not say.
    std::optional<qint64> arrivalNs = std::nullopt;
};

// The sender and the packet information (IP_PKTINFO) of one received datagram, and its arrival
// time where the control buffer has one: `from` as recvmsg filled it in, `control` its control
// buffer. Absent unless the sender is IPv4 and the packet information is there and whole.
std::optional<DatagramOrigin> readDatagramOrigin(const sockaddr_storage& from, socklen_t fromLength,
                                                 QByteArrayView control);

// The device whose touches may act, or none. The dashboard opens it for the device that an
// enable request went to and closes it when touchback ends or another device is picked; the
// receiver reads it wherever it runs. Lock-free.
class TouchWindow {
public:
    void open(quint32 device) { m_state.store(kOpen | device, std::memory_order_release); }
    void close() { m_state.store(0, std::memory_order_release); }
    std::optional<quint32> device() const
    {
        const quint64 state = m_state.load(std::memory_order_acquire);
        if (!(state & kOpen))
            return std::nullopt;
        return quint32(state);
    }

private:
    static constexpr quint64 kOpen = quint64(1) << 32;
    std::atomic<quint64> m_state{0};
};

// A dotted-decimal IPv4 address in host byte order; absent for anything else.
std::optional<quint32> parseIPv4Address(const QString& dotted);

// What admission needs to know of this computer's network. Must be safe to call from any thread.
class TouchRoutes {
public:
    virtual ~TouchRoutes() = default;
    // The index of the interface that routes to `device`; 0 when there is none.
    virtual int interfaceTowards(quint32 device) const = 0;
    // Whether `address` is one of the addresses assigned to interface `interfaceIndex`.
    virtual bool isAddressOn(quint32 address, int interfaceIndex) const = 0;
};

class TouchAdmission {
public:
    TouchAdmission(const TouchWindow& window, const TouchRoutes& routes)
        : m_window(window), m_routes(routes)
    {
    }
    bool admits(const DatagramOrigin& origin) const;

private:
    const TouchWindow& m_window;
    const TouchRoutes& m_routes;
};

// 0/8, multicast (224/4), reserved and the limited broadcast (240/4): never one host's address.
bool isNeverUnicast(quint32 address);

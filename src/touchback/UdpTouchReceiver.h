#pragma once

#include "touchback/MouseSimulate.h"
#include "touchback/TouchAdmission.h"
#include "touchback/TouchDatagram.h"
#include "touchback/TouchFreshness.h"
#include "touchback/TouchReceiver.h"

#include <QByteArray>
#include <atomic>
#include <functional>
#include <memory>

// Receives the paired device's touch datagrams on UDP port 41863 (all IPv4 addresses; IPv6 is
// not taken, the device's address is always IPv4) and hands the first event of each admitted
// one to the one MouseSimulate, which it creates on the first acted-on datagram and keeps for
// the whole run. The socket is read with recvmsg for the destination address and the arriving
// interface, which TouchAdmission needs and QUdpSocket does not give.
//
// Each open socket has a thread of its own that receives and handles its datagrams, so the
// MouseSimulate and its sink are driven from there; start and closeSocket come from one other
// thread, and closing returns once that reader has ended.
//
// A touch that waited too long (TouchFreshness) is dropped, not replayed; each run of dropped
// ones is logged once, when it ends.
class UdpTouchReceiver final : public TouchReceiver {
    Q_OBJECT
public:
    static constexpr quint16 touchPort = 41863;
    using MouseSimulatorFactory = std::function<std::unique_ptr<MouseSimulate>()>;

    UdpTouchReceiver(MouseSimulatorFactory makeMouseSimulator,
                     std::shared_ptr<const TouchRoutes> routes);
    ~UdpTouchReceiver() override;

    void start() override;
    void closeSocket() override;
    void setTouchWindow(const std::optional<QString>& deviceAddress) override;

    // Null until the first acted-on datagram.
    MouseSimulate* mouseSimulator() const { return m_mouseSimulator.get(); }
    quint64 datagramsArrived() const override
    {
        return m_datagramsArrived.load(std::memory_order_relaxed);
    }

private:
    struct Socket;

    int openSocket();
    void receive(const Socket& socket);
    void handleDatagram(QByteArrayView bytes, const DatagramOrigin& origin, int fd);
    void endStaleBurst();

    MouseSimulatorFactory m_makeMouseSimulator;
    std::shared_ptr<const TouchRoutes> m_routes;
    TouchWindow m_touchWindow;
    TouchAdmission m_admission;
    std::unique_ptr<Socket> m_socket;
    std::unique_ptr<MouseSimulate> m_mouseSimulator;
    std::atomic<quint64> m_datagramsArrived{0};
    // The reader's own: the device its clock was related to, and the current run of stale ones.
    TouchFreshness m_freshness;
    std::optional<quint32> m_freshnessDevice;
    int m_staleInBurst = 0;
    qint64 m_longestStaleWaitMs = 0;
    // Why the last start failed, in the system's words.
    QString m_lastError;
};

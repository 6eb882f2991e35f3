#pragma once

#include "MouseSimulate.h"
#include "TouchReceiver.h"

#include <QHostAddress>
#include <functional>
#include <memory>
#include <optional>

class QNetworkDatagram;
class QUdpSocket;

// Receives the paired device's touch datagrams on UDP port 41863 (all addresses, IPv4 and IPv6)
// and hands the first event of each to the one MouseSimulate, which it creates on the first
// accepted datagram and keeps for the whole run. Lives on the main thread.
class UdpTouchReceiver final : public TouchReceiver {
public:
    static constexpr quint16 touchPort = 41863;
    using MouseSimulatorFactory = std::function<std::unique_ptr<MouseSimulate>()>;

    UdpTouchReceiver(TouchReceiverHost& host, MouseSimulatorFactory makeMouseSimulator);
    ~UdpTouchReceiver() override;

    void start() override;
    void closeSocket() override;

    // Null until the first accepted datagram.
    MouseSimulate* mouseSimulator() const { return m_mouseSimulator.get(); }

private:
    bool openSocket(QUdpSocket& socket);
    void readPendingDatagrams(QUdpSocket* socket);
    void handleDatagram(const QNetworkDatagram& datagram);

    TouchReceiverHost& m_host;
    MouseSimulatorFactory m_makeMouseSimulator;
    std::unique_ptr<QUdpSocket> m_sendUdpSocket;
    std::unique_ptr<MouseSimulate> m_mouseSimulator;
    // Why the last start failed, in the system's words.
    QString m_lastError;
};

// A sender's address in dotted IPv4 form, with an IPv4-mapped IPv6 address (::ffff:a.b.c.d, as a
// dual-stack socket reports IPv4 senders) unwrapped first; absent for other IPv6 senders.
std::optional<QString> dottedIPv4Sender(const QHostAddress& sender);

#pragma once

#include "DesktopMonitors.h"
#include "MouseEventSink.h"
#include "TouchReceiver.h"
#include "UdpTouchReceiver.h"

#include <QObject>
#include <memory>

// The whole touch path as the dashboard sees it: the UDP receiver, the one MouseSimulate and
// the desktop backend chosen at start, aimed at the user's touch screen. It tells the dashboard
// whether touches can reach the desktop: not while the backend cannot post, nor while the touch
// port is taken.
class TouchPath final : public QObject, public TouchReceiver, private TouchReceiverHost {
    Q_OBJECT
public:
    TouchPath(TouchReceiverHost& host, std::shared_ptr<MouseEventSink> sink,
              std::shared_ptr<const TouchTarget> target, std::shared_ptr<const TouchRoutes> routes);
    ~TouchPath() override;

    // Touch turned on: the backend may start its session (and ask for consent) now.
    void start() override;
    void closeSocket() override;
    void setTouchWindow(const std::optional<QString>& deviceAddress) override;

    TouchReach reach() const override;
    MouseSimulate* mouseSimulator() const { return m_receiver.mouseSimulator(); }

    static QString portTakenReason();

private:
    // TouchReceiverHost, for the receiver: passed on to the dashboard, with the port's state.
    void touchBackDidStart() override;
    void touchPortDidFail(const QString& error) override;

    TouchReceiverHost& m_host;
    std::shared_ptr<MouseEventSink> m_sink;
    std::shared_ptr<const TouchTarget> m_target;
    UdpTouchReceiver m_receiver;
    TouchReach m_portReach;
};

#include "TouchPath.h"

#include <QPointer>

TouchPath::TouchPath(TouchReceiverHost& host, std::shared_ptr<MouseEventSink> sink,
                     std::shared_ptr<const TouchTarget> target,
                     std::shared_ptr<const TouchRoutes> routes)
    : m_host(host), m_sink(std::move(sink)), m_target(target),
      m_receiver(
          *this,
          [sink = m_sink, target = std::move(target)] {
              return std::make_unique<MouseSimulate>(sink, targetMonitorSize(target, sink));
          },
          std::move(routes))
{
    // The backend may learn of a change on any thread (a lost connection, a refused consent);
    // the dashboard hears of it on its own.
    m_sink->setReachListener([self = QPointer<TouchPath>(this)](const TouchReach&) {
        QMetaObject::invokeMethod(
            self, [self] { self->m_host.touchReachDidChange(); }, Qt::QueuedConnection);
    });
}

TouchPath::~TouchPath()
{
    m_sink->setReachListener(nullptr);
}

void TouchPath::start()
{
    // The backend knows its monitor before it starts, so it can be ready for the first touch.
    if (const std::optional<DesktopMonitor> monitor = m_target->current();
        monitor && m_sink->targetMonitor() != *monitor)
        m_sink->setTargetMonitor(*monitor);
    m_sink->touchWanted();
    m_receiver.start();
}

void TouchPath::closeSocket()
{
    m_receiver.closeSocket();
}

TouchReach TouchPath::reach() const
{
    // The port first: without it nothing arrives, whatever the backend can do.
    if (!m_portReach.reachable)
        return m_portReach;
    return m_sink->reach();
}

QString TouchPath::portTakenReason()
{
    return QStringLiteral("Touches cannot reach this computer: another program is using the "
                          "touch port (UDP %1). Quit that program, then turn touch off and on "
                          "again.")
        .arg(UdpTouchReceiver::touchPort);
}

void TouchPath::setTouchWindow(const std::optional<QString>& deviceAddress)
{
    m_receiver.setTouchWindow(deviceAddress);
}

void TouchPath::touchBackDidStart()
{
    m_portReach = TouchReach::yes();
    m_host.touchBackDidStart();
    m_host.touchReachDidChange();
}

void TouchPath::touchPortDidFail(const QString& error)
{
    m_portReach = TouchReach::no(portTakenReason());
    m_host.touchPortDidFail(error);
    m_host.touchReachDidChange();
}

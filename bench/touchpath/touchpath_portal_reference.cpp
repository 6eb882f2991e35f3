// The reference touch path on GNOME or KDE Wayland: the least a program can do to turn a touch
// datagram into pointer events through the RemoteDesktop portal, given a session that has
// already started. recvfrom, read the first event's word and position, scale it onto the
// stream's monitor, then NotifyPointerMotionAbsolute and NotifyPointerButton, each awaited (the
// portal may swap calls that are in flight together). No event loop, no checks beyond the sender.
//
// The session itself is set up before "Socket Ready" by the app's portal backend, and the
// desktop's dialog is answered by $PELLORA_PORTAL_CONSENT_TOOL (tests/harness/with-mutter
// --portal) when that is set; the first monitor is picked.
#include "ReferenceTouchSocket.h"
#include "touchback/PortalMouseEventSink.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const ReferenceOptions options = referenceOptions(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QProcess consent;
    if (const QString tool = qEnvironmentVariable("PELLORA_PORTAL_CONSENT_TOOL"); !tool.isEmpty())
        consent.start(tool, {QStringLiteral("share"), QStringLiteral("0")});

    PortalMouseEventSink session(bus);
    session.touchWanted();
    const QDeadlineTimer deadline(60000);
    while (session.state() == PortalMouseEventSink::State::Starting && !deadline.hasExpired())
        app.processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (session.state() != PortalMouseEventSink::State::Started) {
        std::fprintf(stderr, "portal reference: no session: %s\n",
                     qPrintable(session.reach().reason));
        return 1;
    }
    const QVariant handle = QVariant::fromValue(QDBusObjectPath(session.sessionHandle()));
    const quint32 node = session.stream()->node;
    const double width = session.stream()->size->width();
    const double height = session.stream()->size->height();

    const int fd = openReferenceTouchSocket("portal reference", options.port);
    if (fd < 0)
        return 1;

    const auto call = [&bus](const char* method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QString::fromLatin1(method));
        message.setArguments(arguments);
        bus.call(message, QDBus::Block);
    };
    for (;;) {
        const ReferenceTouch touch = nextReferenceTouch(fd);
        // The pixel the touch lands in, kept on the stream: the portal refuses a position off it.
        const double px = std::clamp(std::floor(touch.x / 32767.0 * width), 0.0, width - 1);
        const double py = std::clamp(std::floor(touch.y / 32767.0 * height), 0.0, height - 1);
        call("NotifyPointerMotionAbsolute", {handle, QVariantMap(), node, px, py});
        if (!touch.move)
            call("NotifyPointerButton",
                 {handle, QVariantMap(), qint32(options.rightButton ? 0x111 : 0x110),
                  quint32(touch.down)});
    }
}

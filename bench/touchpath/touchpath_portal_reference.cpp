// The reference touch path on GNOME or KDE Wayland: the least a program can do to turn a touch
// datagram into pointer events through the RemoteDesktop portal, given a session that has
// already started. recvfrom, read the first event's word and position, scale it onto the
// stream's monitor, then NotifyPointerMotionAbsolute and NotifyPointerButton, each awaited (the
// portal may swap calls that are in flight together). No event loop, no checks beyond the sender.
//
// The session itself is set up before "Socket Ready" by the app's portal backend, and the
// desktop's dialog is answered by $PELLORA_PORTAL_CONSENT_TOOL (tests/harness/with-mutter
// --portal) when that is set; the first monitor is picked.
#include "PortalMouseEventSink.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QProcess>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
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

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(41863);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("portal reference: bind");
        return 1;
    }
    in_addr device{};
    inet_pton(AF_INET, "127.0.0.2", &device);
    std::fprintf(stderr, "Socket Ready\n");

    const auto call = [&bus](const char* method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QString::fromLatin1(method));
        message.setArguments(arguments);
        bus.call(message, QDBus::Block);
    };
    char buffer[2048];
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer - 1, 0,
                                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (n < 0 || sender.sin_addr.s_addr != device.s_addr)
            continue;
        buffer[n] = '\0';
        char* x = std::strchr(buffer, ',');
        char* y = x ? std::strchr(x + 1, ',') : nullptr;
        if (!y)
            continue;
        const double px = std::strtod(x + 1, nullptr) / 32767.0 * (width - 1);
        const double py = std::strtod(y + 1, nullptr) / 32767.0 * (height - 1);
        call("NotifyPointerMotionAbsolute", {handle, QVariantMap(), node, px, py});
        if (std::strncmp(buffer, "MOVE", 4) != 0)
            call("NotifyPointerButton", {handle, QVariantMap(), qint32(0x110),
                                         quint32(std::strncmp(buffer, "DOWN", 4) == 0)});
    }
}

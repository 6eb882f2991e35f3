#include "netcheck/ConnectionCheck.h"

#include "control/DeviceAddress.h"
#include "control/LocalAddress.h"
#include "netcheck/MdnsQuery.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QLocale>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Status = CheckResult::Status;

// In the user's locale's form ("2,5" in German), as every number the window shows.
QString seconds(std::chrono::milliseconds limit)
{
    return QLocale().toString(double(limit.count()) / 1000.0, 'g', 3);
}

CheckResult avahiFinding()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    message.setArguments({QStringLiteral("org.freedesktop.Avahi")});
    const QDBusMessage reply = QDBusConnection::systemBus().call(message, QDBus::Block, 1000);
    const bool running = reply.type() == QDBusMessage::ReplyMessage &&
                         !reply.arguments().isEmpty() && reply.arguments().constFirst().toBool();
    if (running) {
        return {Status::Fine, ConnectionCheck::tr("avahi-daemon is running, so displays that "
                                                  "announce themselves can be found.")};
    }
    return {
        Status::Problem,
        ConnectionCheck::tr("avahi-daemon is not running, so no display can be found on the "
                            "network. Start it with: sudo systemctl enable --now avahi-daemon")};
}

// A TCP connect and nothing more: no request reaches the display.
CheckResult controlPortFinding(quint32 device, const QString& shown,
                               std::chrono::milliseconds limit)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {Status::Note, ConnectionCheck::tr("The control port could not be tried.")};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(ConnectionCheck::kControlPort);
    to.sin_addr.s_addr = htonl(device);
    int error = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, int(limit.count())) <= 0) {
                error = ETIMEDOUT;
            } else {
                socklen_t length = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
    }
    ::close(fd);
    const QString port = QString::number(ConnectionCheck::kControlPort);
    if (error == 0) {
        return {Status::Fine,
                ConnectionCheck::tr("The display at %1 takes connections on its control port (%2).")
                    .arg(shown, port)};
    }
    if (error == ECONNREFUSED) {
        return {Status::Problem,
                ConnectionCheck::tr("The display at %1 refused a connection on its control port "
                                    "(%2): it may be starting, or its casting service has "
                                    "stopped. Restart the display and try again.")
                    .arg(shown, port)};
    }
    if (error == ETIMEDOUT) {
        return {Status::Problem,
                ConnectionCheck::tr("The display at %1 did not answer on its control port (%2) "
                                    "within %3 seconds. Check that it is on and connected to "
                                    "the network.")
                    .arg(shown, port, seconds(limit))};
    }
    return {Status::Problem,
            ConnectionCheck::tr("The display at %1 cannot be reached on its control port (%2): "
                                "%3. Check that it is on and connected to the network.")
                .arg(shown, port, QString::fromLocal8Bit(std::strerror(error)))};
}

QString dotted(quint32 address)
{
    in_addr a{htonl(address)};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return QString::fromLatin1(text);
}
} // namespace

QList<CheckResult> ConnectionCheck::firewallFindings(const FirewallState& state)
{
    QList<CheckResult> findings;
    if (state.touchPortOpen) {
        findings.append({Status::Fine, tr("The firewall (%1) lets the display's touches in (UDP "
                                          "port %2).")
                                           .arg(state.firewall)
                                           .arg(FirewallProbe::kTouchPort)});
    } else {
        findings.append({Status::Problem,
                         tr("The firewall (%1) does not let the display's touches in (UDP port "
                            "%2). To let them in, run: %3")
                             .arg(state.firewall)
                             .arg(FirewallProbe::kTouchPort)
                             .arg(state.openTouchPortCommand)});
    }
    if (state.mdnsOpen == false) {
        QString text = tr("The firewall (%1) does not let multicast DNS in (UDP port %2), so "
                          "displays are not found.")
                           .arg(state.firewall)
                           .arg(FirewallProbe::kMdnsPort);
        if (!state.openMdnsCommand.isEmpty())
            text += u' ' + tr("To let it in, run: %1").arg(state.openMdnsCommand);
        findings.append({Status::Problem, text});
    }
    return findings;
}

QList<CheckResult> ConnectionCheck::run(const std::optional<QString>& deviceAddress) const
{
    // Side by side, so the whole check takes as long as its slowest part.
    auto avahi = std::async(std::launch::async, avahiFinding);
    std::future<std::optional<FirewallState>> firewall;
    if (m_options.makeFirewallProbes) {
        firewall = std::async(std::launch::async, [make = m_options.makeFirewallProbes] {
            return queryFirewalls(make());
        });
    }

    QList<CheckResult> results;
    const std::optional<quint32> device =
        deviceAddress ? parseDottedIPv4(*deviceAddress) : std::nullopt;
    std::future<CheckResult> port;
    std::future<std::optional<QString>> mdns;
    CheckResult route;
    QByteArray interface;
    if (!device) {
        route = {Status::Note, tr("No display is paired. Pick one in the list, or add it by "
                                  "address, to check the way to it.")};
    } else if (const auto source = sourceAddressTowards(*device); !source) {
        route = {Status::Problem,
                 tr("There is no route from this computer to the display at %1. Connect this "
                    "computer to the display's network.")
                     .arg(*deviceAddress)};
    } else {
        interface = interfaceTowards(*device);
        route = {Status::Fine,
                 tr("The display at %1 is reached through %2; this computer asks "
                    "it to send touches to %3.")
                     .arg(*deviceAddress, QString::fromLocal8Bit(interface), dotted(*source))};
        port = std::async(std::launch::async, controlPortFinding, *device, *deviceAddress,
                          m_options.connectTimeout);
        mdns = std::async(std::launch::async, askMulticastDns, *source, m_options.mdnsTimeout);
    }

    results.append(avahi.get());
    results.append(route);
    if (mdns.valid()) {
        const QString shownInterface = QString::fromLocal8Bit(interface);
        if (const auto responder = mdns.get()) {
            results.append(
                {Status::Fine,
                 tr("Multicast DNS works on %1 (%2 answered).").arg(shownInterface, *responder)});
        } else {
            results.append(
                {Status::Problem,
                 tr("Nothing answered multicast DNS on %1 within %2 seconds. The network or a "
                    "firewall may block it (as many company and school networks do), or the "
                    "display is on another subnet. Add the display by address under the list.")
                     .arg(shownInterface, seconds(m_options.mdnsTimeout))});
        }
    }
    if (port.valid())
        results.append(port.get());
    if (firewall.valid()) {
        if (const auto state = firewall.get())
            results.append(firewallFindings(*state));
    }
    return results;
}

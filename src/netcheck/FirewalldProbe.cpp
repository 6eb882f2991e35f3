#include "netcheck/FirewalldProbe.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace {
const QString kName = QStringLiteral("org.fedoraproject.FirewallD1");
const QString kPath = QStringLiteral("/org/fedoraproject/FirewallD1");
const QString kZoneInterface = QStringLiteral("org.fedoraproject.FirewallD1.zone");

std::optional<QVariant> call(const QString& interface, const QString& method,
                             const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kName, kPath, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply =
        QDBusConnection::systemBus().call(message, QDBus::Block, FirewalldProbe::kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst();
}

// An error (such as a service firewalld does not know) counts as not allowed.
bool ask(const QString& method, const QVariantList& arguments)
{
    const auto answer = call(kZoneInterface, method, arguments);
    return answer && answer->toBool();
}

QString openCommand(const QString& service)
{
    return QStringLiteral("sudo firewall-cmd --permanent --add-service=%1 && sudo firewall-cmd "
                          "--reload")
        .arg(service);
}
} // namespace

QString FirewalldProbe::serviceName()
{
    return QStringLiteral("pellora-companion");
}

std::optional<FirewallState> FirewalldProbe::query() const
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kName))
        return std::nullopt;
    const auto zone = call(kName, QStringLiteral("getDefaultZone"), {});
    if (!zone)
        return std::nullopt;
    const QString zoneName = zone->toString();

    FirewallState state;
    state.firewall = QStringLiteral("firewalld");
    state.openTouchPortCommand = openCommand(serviceName());
    state.openMdnsCommand = openCommand(QStringLiteral("mdns"));
    // A zone whose target accepts everything (such as "trusted") lists no services at all.
    bool acceptsAll = false;
    if (const auto settings =
            call(kZoneInterface, QStringLiteral("getZoneSettings2"), {zoneName})) {
        const QVariantMap map = qdbus_cast<QVariantMap>(*settings);
        acceptsAll = map.value(QStringLiteral("target")).toString() == QLatin1String("ACCEPT");
    }
    const QString udp = QStringLiteral("udp");
    state.touchPortOpen =
        acceptsAll || ask(QStringLiteral("queryService"), {zoneName, serviceName()}) ||
        ask(QStringLiteral("queryPort"), {zoneName, QString::number(kTouchPort), udp});
    state.mdnsOpen = acceptsAll || ask(QStringLiteral("queryService"), {zoneName, u"mdns"_qs}) ||
                     ask(QStringLiteral("queryPort"), {zoneName, QString::number(kMdnsPort), udp});
    return state;
}

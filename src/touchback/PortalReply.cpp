#include "touchback/PortalReply.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {
// A nested value as QtDBus delivers it: a QDBusArgument when it is a container.
std::optional<QDBusArgument> container(const QVariant& value, const char* signature)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature))
        return std::nullopt;
    return argument;
}

// A pair of int32, "(ii)".
std::optional<std::pair<int, int>> readIntPair(const QVariant& value)
{
    const std::optional<QDBusArgument> pair = container(value, "(ii)");
    if (!pair)
        return std::nullopt;
    // Read through a const reference: the non-const begin/end calls are the writing ones.
    const QDBusArgument& argument = *pair;
    int first = 0, second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return std::pair{first, second};
}

std::optional<QString> readText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString();
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return std::nullopt;
}

// D-Bus's object path rule: "/", or "/"-led elements of [A-Za-z0-9_], none empty.
bool isObjectPath(const QString& path)
{
    if (path == u"/")
        return true;
    if (!path.startsWith(u'/') || path.endsWith(u'/') || path.contains(u"//"))
        return false;
    for (QChar c : path) {
        const char16_t u = c.unicode();
        if (!(u == '/' || u == '_' || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
              (u >= '0' && u <= '9')))
            return false;
    }
    return true;
}

PortalStream readStream(quint32 node, const QVariantMap& properties)
{
    PortalStream stream;
    stream.node = node;
    if (auto position = readIntPair(properties.value(QStringLiteral("position"))))
        stream.position = QPoint(position->first, position->second);
    // A stream shows something: a size without area is no size.
    if (auto size = readIntPair(properties.value(QStringLiteral("size")));
        size && size->first > 0 && size->second > 0)
        stream.size = QSize(size->first, size->second);
    return stream;
}
} // namespace

PortalStartResults readPortalStartResults(const QVariantMap& results)
{
    PortalStartResults read;
    if (const QVariant devices = results.value(QStringLiteral("devices"));
        devices.metaType() == QMetaType::fromType<quint32>())
        read.devices = devices.value<quint32>();
    if (const QVariant token = results.value(QStringLiteral("restore_token"));
        token.metaType() == QMetaType::fromType<QString>())
        read.restoreToken = token.toString();

    const std::optional<QDBusArgument> array =
        container(results.value(QStringLiteral("streams")), "a(ua{sv})");
    if (!array)
        return read;
    const QDBusArgument& streams = *array;
    streams.beginArray();
    while (!streams.atEnd()) {
        quint32 node = 0;
        QVariantMap properties;
        streams.beginStructure();
        streams >> node >> properties;
        streams.endStructure();
        read.streams.push_back(readStream(node, properties));
    }
    streams.endArray();
    return read;
}

std::optional<QString> readPortalSessionHandle(const QVariantMap& results)
{
    std::optional<QString> handle = readText(results.value(QStringLiteral("session_handle")));
    if (!handle || !isObjectPath(*handle))
        return std::nullopt;
    return handle;
}

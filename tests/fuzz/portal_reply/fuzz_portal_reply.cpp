// The portal backend's reading of a Response signal (Start's and CreateSession's results): the
// input is the body of an org.freedesktop.portal.Request.Response signal, of the signature
// "ua{sv}" that the portal declares, so every value inside the dictionary's variants is the
// input's to choose (types, nesting, sizes). It goes as a real D-Bus message from libdbus over a
// peer connection into QtDBus, which hands it to a slot of the same signature as the backend's,
// and the readers must take anything QtDBus delivers: no crash, no read of a wrong type (QtDBus
// warns, and a warning is a failure here), and results that keep their promises.

#include "FuzzSupport.h"
#include "touchback/PortalReply.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusServer>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QtEndian>
#include <dbus/dbus.h>

namespace {

class Receiver final : public QObject {
    Q_OBJECT
public:
    bool marker = false;

public slots:
    void response(uint, const QVariantMap& results)
    {
        const PortalStartResults read = readPortalStartResults(results);
        FUZZ_CHECK(read.pointerGranted() == bool(read.devices & 2u));
        for (const PortalStream& stream : read.streams)
            FUZZ_CHECK(!stream.size || (stream.size->width() > 0 && stream.size->height() > 0));
        if (const std::optional<QString> handle = readPortalSessionHandle(results))
            FUZZ_CHECK(handle->startsWith(u'/'));
    }
    void reachedMarker() { marker = true; }
};

void failOnWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "Qt warned: %s\n", qPrintable(message));
        std::abort();
    }
}

struct Link {
    QCoreApplication* app = nullptr;
    Receiver* receiver = nullptr;
    DBusConnection* sender = nullptr;
};

Link& link()
{
    static Link l = [] {
        Link made;
        static int argc = 1;
        static char name[] = "fuzz_portal_reply";
        static char* argv[] = {name, nullptr};
        made.app = new QCoreApplication(argc, argv);
        static QTemporaryDir dir;
        auto* server = new QDBusServer(QStringLiteral("unix:dir=%1").arg(dir.path()));
        server->setAnonymousAuthenticationAllowed(true);
        made.receiver = new Receiver;
        QObject::connect(server, &QDBusServer::newConnection, [&made](const QDBusConnection& c) {
            QDBusConnection peer(c);
            peer.connect(QString(), QString(), QStringLiteral("org.freedesktop.portal.Request"),
                         QStringLiteral("Response"), made.receiver,
                         SLOT(response(uint, QVariantMap)));
            peer.connect(QString(), QString(), QStringLiteral("org.pellora.Fuzz"),
                         QStringLiteral("Marker"), made.receiver, SLOT(reachedMarker()));
        });
        DBusError error;
        dbus_error_init(&error);
        made.sender = dbus_connection_open_private(server->address().toUtf8().constData(), &error);
        FUZZ_CHECK(made.sender);
        // The server's side appears once the event loop has seen the connection.
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired() && !dbus_connection_get_is_authenticated(made.sender)) {
            made.app->processEvents(QEventLoop::AllEvents, 10);
            dbus_connection_read_write(made.sender, 10);
        }
        FUZZ_CHECK(dbus_connection_get_is_authenticated(made.sender));
        qInstallMessageHandler(failOnWarning);
        return made;
    }();
    return l;
}

// A signal's header, little-endian, for a body of `size` bytes of signature "ua{sv}"; padded to
// the 8-byte boundary where the body starts.
QByteArray responseHeader(quint32 size)
{
    QByteArray fields;
    const auto pad = [&fields](int to) {
        while (fields.size() % to)
            fields.append('\0');
    };
    const auto field = [&](char code, char type, const QByteArray& value) {
        pad(8);
        fields.append(code).append('\1').append(type).append('\0');
        if (type == 'g') {
            fields.append(char(value.size())).append(value).append('\0');
            return;
        }
        char length[4];
        qToLittleEndian<quint32>(quint32(value.size()), length);
        fields.append(length, 4).append(value).append('\0');
    };
    field(1, 'o', "/org/freedesktop/portal/desktop/request/1_1/pellora1");
    field(2, 's', "org.freedesktop.portal.Request");
    field(3, 's', "Response");
    field(8, 'g', "ua{sv}");

    QByteArray header("l\x04\x00\x01", 4);
    char word[4];
    qToLittleEndian<quint32>(size, word);
    header.append(word, 4);
    qToLittleEndian<quint32>(1, word);
    header.append(word, 4);
    qToLittleEndian<quint32>(quint32(fields.size()), word);
    header.append(word, 4);
    header.append(fields);
    while (header.size() % 8)
        header.append('\0');
    return header;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Link& l = link();
    if (size > 1 << 16)
        return 0;
    const QByteArray wire = responseHeader(quint32(size)) +
                            QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    DBusError error;
    dbus_error_init(&error);
    // libdbus checks the message as a receiving bus would; what it refuses never reaches QtDBus.
    DBusMessage* message = dbus_message_demarshal(wire.constData(), int(wire.size()), &error);
    if (!message) {
        dbus_error_free(&error);
        return 0;
    }
    dbus_connection_send(l.sender, message, nullptr);
    dbus_message_unref(message);
    DBusMessage* marker = dbus_message_new_signal("/", "org.pellora.Fuzz", "Marker");
    dbus_connection_send(l.sender, marker, nullptr);
    dbus_message_unref(marker);
    dbus_connection_flush(l.sender);

    // The marker comes after the response on the same connection.
    l.receiver->marker = false;
    const QDeadlineTimer deadline(5000);
    while (!l.receiver->marker && !deadline.hasExpired())
        l.app->processEvents(QEventLoop::WaitForMoreEvents, 50);
    FUZZ_CHECK(l.receiver->marker);
    return 0;
}

#include "fuzz_portal_reply.moc"

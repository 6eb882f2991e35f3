#include "toolkit/PortalFileChooser.h"

#include "base/Diagnostics.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>
#include <QWindow>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// The portal's filter: a name and its rules, (type 0 = glob, pattern).
struct FilterRule {
    uint type = 0;
    QString pattern;
};
struct Filter {
    QString name;
    QList<FilterRule> rules;
};

QDBusArgument& operator<<(QDBusArgument& argument, const FilterRule& rule)
{
    argument.beginStructure();
    argument << rule.type << rule.pattern;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, FilterRule& rule)
{
    argument.beginStructure();
    argument >> rule.type >> rule.pattern;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const Filter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Filter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}
} // namespace

Q_DECLARE_METATYPE(FilterRule)
Q_DECLARE_METATYPE(Filter)

namespace {
// Globs match letter case exactly; a camera's IMG_0001.JPG must be offered too.
QString anyCaseGlob(const QString& extension)
{
    QString glob = QStringLiteral("*.");
    for (const QChar c : extension) {
        if (c.toLower() != c.toUpper())
            glob += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            glob += c;
    }
    return glob;
}

// The portal places its dialog over our window when it knows which one that is; on Wayland
// that takes an exported handle we do not have, and it opens centred instead.
QString parentWindowId(QWidget* parent)
{
    if (!parent || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:%1").arg(parent->window()->winId(), 0, 16);
}

// The path of the request object the portal makes for our token (its documented form), so we
// listen before the call: a fast answer is never missed.
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token);
}

// Receives the Response of one request.
class ResponseReceiver : public QObject {
    Q_OBJECT
public:
    uint response = 2;
    QVariantMap results;
    bool answered = false;
    QEventLoop loop;

public slots:
    void onResponse(uint code, const QVariantMap& values)
    {
        response = code;
        results = values;
        answered = true;
        loop.quit();
    }
};
} // namespace

PortalFileChooser::PortalFileChooser(QDBusConnection bus, std::shared_ptr<FileChooser> fallback)
    : m_bus(std::move(bus)), m_fallback(std::move(fallback))
{
    qDBusRegisterMetaType<FilterRule>();
    qDBusRegisterMetaType<QList<FilterRule>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
}

bool PortalFileChooser::portalOnBus(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kService))
        return true;
    const QDBusReply<QStringList> activatable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

std::optional<QUrl> PortalFileChooser::chooseFile(QWidget* parent, const FileChoiceRequest& request)
{
    QUrl chosen;
    switch (askPortal(parent, request, &chosen)) {
    case Outcome::Chosen:
        m_lastRoute = QStringLiteral("portal");
        return chosen;
    case Outcome::Cancelled:
        m_lastRoute = QStringLiteral("portal");
        return std::nullopt;
    case Outcome::NoPortal:
        break;
    }
    m_lastRoute = QStringLiteral("fallback");
    return m_fallback ? m_fallback->chooseFile(parent, request) : std::nullopt;
}

PortalFileChooser::Outcome
PortalFileChooser::askPortal(QWidget* parent, const FileChoiceRequest& request, QUrl* chosen)
{
    if (!portalOnBus(m_bus))
        return Outcome::NoPortal;

    const QString token = QStringLiteral("pellora%1")
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    ResponseReceiver receiver;
    QString handle = requestPath(m_bus, token);
    const auto listen = [&](const QString& path) {
        m_bus.connect(kService, path, kRequest, QStringLiteral("Response"), &receiver,
                      SLOT(onResponse(uint, QVariantMap)));
    };
    const auto stopListening = [&](const QString& path) {
        m_bus.disconnect(kService, path, kRequest, QStringLiteral("Response"), &receiver,
                         SLOT(onResponse(uint, QVariantMap)));
    };
    listen(handle);

    Filter filter{request.filterName, {}};
    for (const QString& extension : request.extensions)
        filter.rules.append({0, anyCaseGlob(extension)});
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), false);
    options.insert(QStringLiteral("directory"), false);
    options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<Filter>{filter}));
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
    if (!request.startFolder.isEmpty()) {
        // A byte string ending in NUL, as the portal takes file names.
        QByteArray folder = QFile::encodeName(request.startFolder);
        folder.append('\0');
        options.insert(QStringLiteral("current_folder"), folder);
    }

    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("OpenFile"));
    call << parentWindowId(parent) << request.title << options;
    // Asynchronous, so the window keeps painting while a portal starts up.
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call));
    bool callFailed = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &receiver, [&] {
        const QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (reply.isError()) {
            qCInfo(lcUpload).noquote()
                << "The file chooser portal did not answer: " + reply.error().message();
            callFailed = true;
            receiver.loop.quit();
            return;
        }
        // Older portals name the request differently: follow the one they give.
        if (const QString given = reply.value().path(); given != handle) {
            stopListening(handle);
            handle = given;
            listen(handle);
        }
    });
    // The portal going away mid-dialog ends the wait as a cancel.
    QDBusServiceWatcher gone(kService, m_bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &receiver,
                     [&] { receiver.loop.quit(); });

    // Like a modal dialog's exec(): the rest of the app waits, its window still paints.
    QPointer<QWidget> window = parent ? parent->window() : nullptr;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    const bool wasEnabled = window && window->isEnabled();
    if (wasEnabled)
        window->setEnabled(false);
    receiver.loop.exec();
    if (wasEnabled && window)
        window->setEnabled(true);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
    stopListening(handle);

    if (callFailed)
        return Outcome::NoPortal;
    if (!receiver.answered || receiver.response != 0)
        return Outcome::Cancelled;
    const QStringList uris = receiver.results.value(QStringLiteral("uris")).toStringList();
    if (uris.isEmpty())
        return Outcome::Cancelled;
    *chosen = QUrl(uris.first());
    return Outcome::Chosen;
}

#include "PortalFileChooser.moc"

#include "touchback/PortalMouseEventSink.h"

#include "base/Diagnostics.h"
#include "base/MainThread.h"
#include "touchback/PointerPosting.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString screenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

constexpr quint32 pointerDevice = 2;
constexpr quint32 monitorSource = 1;
// Permissions last while this app runs, and nothing is written to disk.
constexpr quint32 persistWhileRunning = 1;
// Linux input's BTN_LEFT.
constexpr qint32 leftButton = 0x110;
constexpr quint32 responseCancelled = 1;

// Request and session tokens must not repeat on one bus connection, whichever sink asks.
QString nextToken()
{
    static std::atomic<int> count = 0;
    return QStringLiteral("pellora%1").arg(++count);
}

QDBusMessage portalCall(const QString& interface, const QString& method)
{
    return QDBusMessage::createMethodCall(portalService, portalPath, interface, method);
}

QDBusMessage versionQuery()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << remoteDesktop << QStringLiteral("version");
    return get;
}

// Receives one request's Response signal, then goes.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    PortalRequest(QDBusConnection bus, std::function<void(quint32, const QVariantMap&)> handler,
                  QObject* parent)
        : QObject(parent), m_bus(std::move(bus)), m_handler(std::move(handler))
    {
    }

    bool listen(const QString& path)
    {
        if (!m_path.isEmpty())
            m_bus.disconnect(portalService, m_path, requestInterface, QStringLiteral("Response"),
                             this, SLOT(response(uint, QVariantMap)));
        m_path = path;
        return m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"),
                             this, SLOT(response(uint, QVariantMap)));
    }
    QString path() const { return m_path; }

public slots:
    void response(uint code, const QVariantMap& results)
    {
        m_bus.disconnect(portalService, m_path, requestInterface, QStringLiteral("Response"), this,
                         SLOT(response(uint, QVariantMap)));
        auto handler = std::move(m_handler);
        deleteLater();
        if (handler)
            handler(code, results);
    }

private:
    QDBusConnection m_bus;
    QString m_path;
    std::function<void(quint32, const QVariantMap&)> m_handler;
};

// A request's object path is fixed by our bus name and the token we give it, so we can listen
// before calling (the response can come before the call's reply).
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}
} // namespace

PortalMouseEventSink::PortalMouseEventSink(QDBusConnection bus, PortalDialect dialect)
    : m_bus(std::move(bus)), m_dialect(dialect)
{
}

PortalMouseEventSink::~PortalMouseEventSink()
{
    if (!m_session.isEmpty() && m_state != State::Ended)
        m_bus.send(QDBusMessage::createMethodCall(portalService, m_session, sessionInterface,
                                                  QStringLiteral("Close")));
}

quint32 PortalMouseEventSink::remoteDesktopVersion(const QDBusConnection& bus)
{
    const QDBusMessage reply = bus.call(versionQuery(), QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    const QVariant version = reply.arguments().constFirst().value<QDBusVariant>().variant();
    return version.metaType() == QMetaType::fromType<quint32>() ? version.value<quint32>() : 0;
}

void PortalMouseEventSink::touchWanted()
{
    if (m_state == State::Starting || m_state == State::Started)
        return;
    if (!m_bus.isConnected()) {
        fail(tr("there is no desktop session bus to ask for remote control."),
             QStringLiteral("No session bus for the remote desktop portal"));
        return;
    }
    m_state = State::Starting;
    ++m_attempt;
    m_session.clear();
    m_stream.reset();
    m_outgoing.clear();
    m_coalescedMotions = 0;
    m_targetShown = true;
    m_folding = DoubleClickFolding();
    qCInfo(lcTouchback).noquote() << "Asking the desktop for remote control of the pointer";

    // The version decides whether the consent can be kept for the run.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(versionQuery()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, attempt = m_attempt](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (attempt != m_attempt || m_state != State::Starting)
                    return;
                const QDBusPendingReply<QDBusVariant> reply = *w;
                if (reply.isError()) {
                    fail(tr("this desktop offers no remote control of the pointer."),
                         QStringLiteral("The remote desktop portal does not answer: %1")
                             .arg(reply.error().message()));
                    return;
                }
                const QVariant version = reply.value().variant();
                m_version = version.metaType() == QMetaType::fromType<quint32>()
                                ? version.value<quint32>()
                                : 0;
                createSession();
            });
}

void PortalMouseEventSink::request(const QString& interface, const QString& method,
                                   QVariantList arguments, ResponseHandler handler)
{
    const QString token = nextToken();
    // A response that comes after its session attempt has ended belongs to no attempt.
    auto* pending = new PortalRequest(
        m_bus,
        [this, attempt = m_attempt, handler = std::move(handler)](quint32 code,
                                                                  const QVariantMap& results) {
            if (attempt == m_attempt && m_state == State::Starting)
                handler(code, results);
        },
        this);
    pending->listen(requestPath(m_bus, token));
    // The options are always the last argument.
    QVariantMap options = arguments.takeLast().toMap();
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);

    QDBusMessage call = portalCall(interface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, pending, method, attempt = m_attempt](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (attempt != m_attempt) {
                    pending->deleteLater();
                    return;
                }
                if (reply.isError()) {
                    pending->deleteLater();
                    fail(tr("the desktop's remote control failed to start. Turn touch "
                            "off and on again to try once more."),
                         QStringLiteral("The remote desktop portal refused %1: %2")
                             .arg(method, reply.error().message()));
                    return;
                }
                // Portals before version 0.9 chose the path themselves.
                if (reply.value().path() != pending->path())
                    pending->listen(reply.value().path());
            });
}

void PortalMouseEventSink::createSession()
{
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), nextToken());
    request(remoteDesktop, QStringLiteral("CreateSession"), {options},
            [this](quint32 code, const QVariantMap& results) {
                const std::optional<QString> session = readPortalSessionHandle(results);
                if (code != 0 || !session) {
                    fail(tr("the desktop's remote control failed to start. Turn touch "
                            "off and on again to try once more."),
                         QStringLiteral("The remote desktop portal made no session (response %1)")
                             .arg(code));
                    return;
                }
                m_session = *session;
                m_bus.connect(portalService, m_session, sessionInterface, QStringLiteral("Closed"),
                              this, SLOT(onSessionClosed()));
                selectDevices();
            });
}

void PortalMouseEventSink::selectDevices()
{
    QVariantMap options;
    options.insert(QStringLiteral("types"), pointerDevice);
    if (m_version >= 2) {
        options.insert(QStringLiteral("persist_mode"), persistWhileRunning);
        if (m_restoreToken)
            options.insert(QStringLiteral("restore_token"), *m_restoreToken);
    }
    request(
        remoteDesktop, QStringLiteral("SelectDevices"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), options},
        [this](quint32 code, const QVariantMap&) {
            if (code != 0) {
                fail(tr("the desktop refused remote control of the pointer."),
                     QStringLiteral("The remote desktop portal refused the pointer (response %1)")
                         .arg(code));
                return;
            }
            selectSources();
        });
}

void PortalMouseEventSink::selectSources()
{
    QVariantMap options;
    options.insert(QStringLiteral("types"), monitorSource);
    options.insert(QStringLiteral("multiple"), false);
    request(screenCast, QStringLiteral("SelectSources"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), options},
            [this](quint32 code, const QVariantMap&) {
                if (code != 0) {
                    fail(tr("the desktop refused to share a screen for touch."),
                         QStringLiteral("The screen cast portal refused a monitor (response %1)")
                             .arg(code));
                    return;
                }
                start();
            });
}

void PortalMouseEventSink::start()
{
    request(remoteDesktop, QStringLiteral("Start"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QString(), QVariantMap()},
            [this](quint32 code, const QVariantMap& results) {
                if (code == responseCancelled) {
                    fail(tr("remote control was not allowed. Turn "
                            "touch off and on again to be asked once more."),
                         QStringLiteral("The user refused remote control of the pointer"));
                    return;
                }
                if (code != 0) {
                    fail(tr("the desktop's remote control failed to start. Turn touch "
                            "off and on again to try once more."),
                         QStringLiteral("The remote desktop portal did not start (response %1)")
                             .arg(code));
                    return;
                }
                const PortalStartResults started = readPortalStartResults(results);
                if (!started.pointerGranted()) {
                    fail(tr("remote control was allowed without the pointer. Turn "
                            "touch off and on again and allow remote interaction."),
                         QStringLiteral("The remote desktop session has no pointer"));
                    return;
                }
                if (started.streams.empty() || !started.streams.front().size) {
                    fail(tr("the desktop shared no screen for touch."),
                         QStringLiteral("The remote desktop session has no monitor stream"));
                    return;
                }
                m_stream = started.streams.front();
                if (started.restoreToken)
                    m_restoreToken = started.restoreToken;
                m_state = State::Started;
                m_droppedWhileNotStarted = false;
                m_notifyFailureLogged = false;
                qCInfo(lcTouchback).noquote()
                    << QStringLiteral("Remote control of the pointer started on the monitor at "
                                      "(%1, %2), %3x%4")
                           .arg(m_stream->position.value_or(QPoint()).x())
                           .arg(m_stream->position.value_or(QPoint()).y())
                           .arg(m_stream->size->width())
                           .arg(m_stream->size->height());
                reportReach(TouchReach::yes());
            });
}

void PortalMouseEventSink::fail(const QString& reason, const QString& logLine)
{
    if (m_state == State::Ended)
        return;
    if (!m_session.isEmpty()) {
        m_bus.disconnect(portalService, m_session, sessionInterface, QStringLiteral("Closed"), this,
                         SLOT(onSessionClosed()));
        m_bus.send(QDBusMessage::createMethodCall(portalService, m_session, sessionInterface,
                                                  QStringLiteral("Close")));
    }
    m_state = State::Ended;
    m_stream.reset();
    m_outgoing.clear();
    qCInfo(lcTouchback).noquote() << logLine;
    //: %1 is one of the reasons in this context, which start in lower case.
    reportReach(TouchReach::no(tr("Touches cannot reach the desktop: %1").arg(reason)));
}

void PortalMouseEventSink::onSessionClosed()
{
    // While starting, the pending request's response tells what happened (a refusal closes the
    // session first).
    if (m_state != State::Started)
        return;
    m_bus.disconnect(portalService, m_session, sessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed()));
    m_session.clear();
    fail(tr("the desktop ended remote control. Turn touch off and on again to allow "
            "it once more."),
         QStringLiteral("The desktop closed the remote desktop session"));
}

void PortalMouseEventSink::setTargetMonitor(const DesktopMonitor& monitor)
{
    MouseEventSink::setTargetMonitor(monitor);
    onOwnThread([this, monitor] {
        m_monitor = monitor;
        // A new choice is said at once, not at the next touch.
        if (m_state == State::Started && !monitor.geometry.isEmpty())
            reportTargetShown(bool(portalStreamPosition(
                m_dialect, *m_stream, monitor,
                QPoint(monitor.geometry.width() / 2, monitor.geometry.height() / 2))));
    });
}

void PortalMouseEventSink::post(const MouseEvent& event)
{
    onOwnThread([this, event] { postHere(event); });
}

void PortalMouseEventSink::onOwnThread(std::function<void()> work)
{
    // Touches come from the receiver's thread; the calls and their replies belong to this
    // object's. Queued in order, so each event keeps its monitor.
    if (QThread::currentThread() == thread())
        work();
    else
        postTo(this, std::move(work));
}

void PortalMouseEventSink::postHere(const MouseEvent& event)
{
    if (m_state != State::Started) {
        if (m_state == State::Idle)
            touchWanted();
        if (!m_droppedWhileNotStarted)
            qCInfo(lcTouchback).noquote()
                << "Touch events are dropped until the desktop allows remote control";
        m_droppedWhileNotStarted = true;
        return;
    }
    const std::optional<QPointF> position = streamPosition(event);
    if (!position || !m_folding.admits(event))
        return;
    const QVariant session = QVariant::fromValue(QDBusObjectPath(m_session));
    notify(QStringLiteral("NotifyPointerMotionAbsolute"),
           {session, QVariantMap(), m_stream->node, position->x(), position->y()}, true);
    if (event.type != MouseEventType::LeftMouseDragged)
        notify(QStringLiteral("NotifyPointerButton"),
               {session, QVariantMap(), leftButton,
                quint32(event.type == MouseEventType::LeftMouseDown ? 1 : 0)},
               false);
    m_folding.posted(event);
}

std::optional<QPointF> PortalMouseEventSink::streamPosition(const MouseEvent& event)
{
    // The target monitor's pixel that holds the point, kept on the monitor (the portal refuses a
    // position off its stream), then where the desktop's portal wants it. While no target is
    // set, the stream is taken for the monitor.
    DesktopMonitor target = m_monitor;
    if (target.geometry.isEmpty())
        target = DesktopMonitor{QString(),
                                QRect(m_stream->position.value_or(QPoint()), *m_stream->size), 1.0};
    const std::optional<QPoint> pixel = monitorPixel(event, target.geometry.size());
    if (!pixel)
        return std::nullopt;
    const std::optional<QPointF> position =
        portalStreamPosition(m_dialect, *m_stream, target, *pixel);
    reportTargetShown(bool(position));
    return position;
}

void PortalMouseEventSink::reportTargetShown(bool shown)
{
    if (shown == m_targetShown)
        return;
    m_targetShown = shown;
    if (shown) {
        qCInfo(lcTouchback).noquote() << "The shared screen shows the touch screen again";
        reportReach(TouchReach::yes());
        return;
    }
    qCInfo(lcTouchback).noquote()
        << QStringLiteral("The shared screen does not show the touch screen %1; its touches are "
                          "dropped")
               .arg(m_monitor.name);
    reportReach(TouchReach::no(
        tr("Touches cannot reach the desktop: the screen shared for remote control is not the "
           "touch screen. Under \"Touch screen\" in the settings, pick the monitor you shared, "
           "or quit the app and share this one when asked.")));
}

void PortalMouseEventSink::notify(const QString& method, const QVariantList& arguments, bool motion)
{
    QDBusMessage call = portalCall(remoteDesktop, method);
    call.setArguments(arguments);
    // While a call is in flight, a motion queued last is overtaken by a newer one: only where the
    // pointer ends up matters. A motion followed by a button stays, as it brings the button to
    // its place.
    if (motion && m_inFlight && !m_outgoing.empty() && m_outgoing.back().motion) {
        m_outgoing.back().call = std::move(call);
        ++m_coalescedMotions;
        return;
    }
    m_outgoing.push_back({std::move(call), motion});
    if (!m_inFlight)
        sendNext();
}

// One call at a time: the portal handles each call on a thread of its own, so two sent together
// may reach the compositor swapped (a press before the move to its place). Its reply comes once
// it has passed the call on, in order.
void PortalMouseEventSink::sendNext()
{
    m_inFlight = !m_outgoing.empty();
    if (!m_inFlight)
        return;
    const QDBusMessage call = std::move(m_outgoing.front().call);
    m_outgoing.pop_front();
    if (!m_bus.callWithCallback(call, this, SLOT(onNotifyReplied()),
                                SLOT(onNotifyFailed(QDBusError))))
        onNotifyFailed(m_bus.lastError());
}

void PortalMouseEventSink::onNotifyReplied()
{
    sendNext();
}

void PortalMouseEventSink::onNotifyFailed(const QDBusError& error)
{
    if (!m_notifyFailureLogged) {
        m_notifyFailureLogged = true;
        qCInfo(lcTouchback).noquote()
            << QStringLiteral("The remote desktop portal refused a pointer event: %1")
                   .arg(error.message());
    }
    sendNext();
}

#include "PortalMouseEventSink.moc"

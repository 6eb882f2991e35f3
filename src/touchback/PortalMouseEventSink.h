#pragma once

#include "touchback/MouseEventSink.h"
#include "touchback/PointerPosting.h"
#include "touchback/PortalReply.h"
#include "touchback/PortalStreamMapping.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <deque>
#include <functional>
#include <optional>

class QDBusError;

// Posts mouse events through the desktop's RemoteDesktop portal (GNOME and KDE on Wayland): one
// session for the run, holding the pointer and a ScreenCast stream (one monitor on GNOME, the
// whole workspace on KDE), since absolute motion is given in a stream's coordinates. Calls go one
// at a time; a motion still queued is overtaken by a newer one. Starting it shows the desktop's
// consent dialog, so it starts when touch is first turned on, never at app start. Every portal call
// is asynchronous; the object answers on the thread it lives in, which must run an event loop.
class PortalMouseEventSink final : public QObject, public MouseEventSink {
    Q_OBJECT
public:
    enum class State { Idle, Starting, Started, Ended };

    // Events count from the target monitor; the dialect says how the desktop's portal reads a
    // position (portalDialectFor). While no target is set, the stream's size is the monitor's.
    explicit PortalMouseEventSink(QDBusConnection bus,
                                  PortalDialect dialect = PortalDialect::StreamLocal);
    ~PortalMouseEventSink() override;

    // Whether the session bus has a RemoteDesktop portal, and its version (0 when none).
    // Blocks for one round trip: for choosing the backend at start.
    static quint32 remoteDesktopVersion(const QDBusConnection& bus);

    // Touch turned on: asks the desktop for a session, unless one is starting or started. After
    // the desktop ended one, asks anew. Refused or ended, reach() says why, in words for the
    // dashboard's window ("Touches cannot reach the desktop: ...").
    void touchWanted() override;

    // Before the session has started, events are dropped (with one log line): the dialog can stay
    // up for minutes, and touches replayed after it would click where the user no longer looks.
    // From another thread, the event is handed to this object's, as is a new target monitor.
    void post(const MouseEvent& event) override;
    void setTargetMonitor(const DesktopMonitor& monitor) override;

    State state() const { return m_state; }
    // The session's object path; empty before the portal has made one.
    QString sessionHandle() const { return m_session; }
    // The stream the session drives; absent before it has started.
    std::optional<PortalStream> stream() const { return m_stream; }
    // Motions left out because a newer one came while a call was in flight, this session.
    quint64 coalescedMotions() const { return m_coalescedMotions; }

private slots:
    void onSessionClosed();
    void onNotifyReplied();
    void onNotifyFailed(const QDBusError& error);

private:
    using ResponseHandler = std::function<void(quint32 code, const QVariantMap& results)>;
    void request(const QString& interface, const QString& method, QVariantList arguments,
                 ResponseHandler handler);
    void createSession();
    void selectDevices();
    void selectSources();
    void start();
    void fail(const QString& reason, const QString& logLine);
    void onOwnThread(std::function<void()> work);
    void postHere(const MouseEvent& event);
    void notify(const QString& method, const QVariantList& arguments, bool motion);
    void sendNext();
    std::optional<QPointF> streamPosition(const MouseEvent& event);
    void reportTargetShown(bool shown);

    QDBusConnection m_bus;
    PortalDialect m_dialect;
    // The target monitor as this object's thread knows it.
    DesktopMonitor m_monitor;
    State m_state = State::Idle;
    // Counts the sessions asked for, so that late replies of an earlier one are ignored.
    int m_attempt = 0;
    quint32 m_version = 0;
    QString m_session;
    std::optional<PortalStream> m_stream;
    // Kept for the run only: a later session of this run asks for no new consent.
    std::optional<QString> m_restoreToken;
    bool m_droppedWhileNotStarted = false;
    struct Outgoing {
        QDBusMessage call;
        bool motion;
    };
    std::deque<Outgoing> m_outgoing;
    quint64 m_coalescedMotions = 0;
    // Whether the shared stream shows the target monitor; touches for one it does not are
    // dropped, and the window says so.
    bool m_targetShown = true;
    bool m_inFlight = false;
    bool m_notifyFailureLogged = false;
    DoubleClickFolding m_folding;
};

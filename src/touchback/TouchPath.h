#pragma once

#include "touchback/DesktopMonitors.h"
#include "touchback/MouseEventSink.h"
#include "touchback/TouchAdmission.h"
#include "touchback/TouchReceiver.h"
#include "touchback/UdpTouchReceiver.h"

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

// The whole touch path as the dashboard sees it: the UDP receiver, the one MouseSimulate and
// the desktop backend chosen at start, aimed at the user's touch screen.
//
// The backend, with its own connection to the display server, lives on a thread of its own
// ("touch path"), which runs its event loop (the connection's replies and events) and opens and
// closes the socket; each open socket's reader thread receives, synthesizes and posts, blocked in
// recvmsg until a datagram comes. So a busy GUI thread (a popover, a file dialog, a modal alert,
// an upload) never holds a touch, nor does anything the backend's own loop does. What those
// threads need of the dashboard is handed over thread-safely: the touch window (which device may
// act) is an atomic, the target monitor sits behind a lock, and start and close wait for the
// touch path thread, so their order and "Socket Ready" stay as the dashboard expects. Every
// signal it emits comes on the GUI thread.
//
// It also tells the dashboard whether touches can reach the desktop: not while the backend
// cannot post, nor while the touch port is taken.
class TouchPath final : public TouchReceiver {
    Q_OBJECT
public:
    // Made on the touch thread, so the backend's connection and its notifiers belong to it.
    using SinkFactory = std::function<std::shared_ptr<MouseEventSink>()>;

    TouchPath(SinkFactory makeSink, std::shared_ptr<const TouchTarget> target,
              std::shared_ptr<const TouchRoutes> routes);
    ~TouchPath() override;

    // Touch turned on: the backend may start its session (and ask for consent) now; then the
    // socket opens. Returns once it is open or has failed.
    void start() override;
    void closeSocket() override;
    void setTouchWindow(const std::optional<QString>& deviceAddress) override;
    TouchReach reach() const override;
    quint64 datagramsArrived() const override;

    // For tests, while no datagram is under way: null until the first acted-on datagram.
    MouseSimulate* mouseSimulator() const;

    static QString portTakenReason();

private:
    class Worker;

    // Runs `work` on the touch thread and returns when it is done.
    void onTouchThread(const std::function<void()>& work) const;

    // A std::thread rather than a QThread, whose thread is detached: the path's end joins it, so
    // nothing of it is still running when the program exits.
    std::thread m_thread;
    // Lives on the touch thread; calls into it only through onTouchThread().
    QObject* m_threadContext = nullptr;
    std::unique_ptr<Worker> m_worker;
    TouchReach m_portReach;
};

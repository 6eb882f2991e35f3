#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

enum class MouseEventType { LeftMouseDown, LeftMouseUp, LeftMouseDragged };

enum class MouseButton { Left };

// A synthesized mouse event, kept as the synthesizer made it. A backend keeps each event's type,
// position and order; one whose system has no click state (X11) maps a double click onto its
// own model instead.
struct MouseEvent {
    MouseEventType type;
    // Device pixels from the top-left corner of the sink's target monitor, y downwards,
    // unrounded and unclamped (a point may lie beyond the monitor's edge).
    QPointF position;
    MouseButton button = MouseButton::Left;
    // Set only inside a double click (1, then 2).
    std::optional<int> clickState = std::nullopt;

    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// One monitor of the desktop, as the user sees it named in the settings panel.
struct DesktopMonitor {
    QString name;
    // Origin as Qt places the monitor in the desktop, size in device pixels.
    QRect geometry;
    // Device pixels per logical pixel (a Wayland output's scale).
    double scale = 1.0;

    // Where the monitor lies in the desktop's logical pixels, as Wayland compositors count.
    QRectF logicalGeometry() const
    {
        return QRectF(geometry.topLeft(), QSizeF(geometry.size()) / scale);
    }

    friend bool operator==(const DesktopMonitor&, const DesktopMonitor&) = default;
};

// Whether touches can reach the desktop. While touch is on and they cannot, the dashboard shows
// the reason in its window.
struct TouchReach {
    bool reachable = true;
    // Plain words that say what is wrong and what to do; empty while reachable.
    QString reason;

    static TouchReach yes() { return {}; }
    static TouchReach no(QString why) { return {false, std::move(why)}; }

    friend bool operator==(const TouchReach&, const TouchReach&) = default;
};

// Where synthesized mouse events go: a desktop backend, or a recorder in tests.
//
// A sink is made on a thread that runs an event loop, where touchWanted and the first
// setTargetMonitor come; post and setTargetMonitor then come from the thread that receives
// touches. The two never call at the same time, but a backend that reads its own connection on
// the thread that made it guards what both threads touch. reach() may be read from any thread,
// and the reach listener runs on whichever thread reported the change, so it must hand over to
// its own thread itself.
class MouseEventSink {
public:
    using ReachListener = std::function<void(const TouchReach&)>;

    virtual ~MouseEventSink() = default;

    // Returns once the event has been handed to the system.
    virtual void post(const MouseEvent& event) = 0;

    // The monitor that events' positions count from. Set before the first event, and again
    // whenever the user's choice or the set of monitors changes.
    virtual void setTargetMonitor(const DesktopMonitor& monitor) { m_targetMonitor = monitor; }
    const DesktopMonitor& targetMonitor() const { return m_targetMonitor; }

    // Touch has been turned on (switch or cast). A backend that needs a session or the user's
    // consent starts it here, so the user is asked then and not at app start. Called at every
    // turn-on; a backend that already has its session does nothing.
    virtual void touchWanted() {}

    TouchReach reach() const
    {
        std::lock_guard lock(m_reachMutex);
        return m_reach;
    }
    // Told of every change of reach() from now on.
    void setReachListener(ReachListener listener)
    {
        std::lock_guard lock(m_reachMutex);
        m_reachListener = std::move(listener);
    }

protected:
    // Records whether events reach the desktop; the listener hears only changes.
    void reportReach(const TouchReach& reach)
    {
        ReachListener listener;
        {
            std::lock_guard lock(m_reachMutex);
            if (m_reach == reach)
                return;
            m_reach = reach;
            listener = m_reachListener;
        }
        if (listener)
            listener(reach);
    }

private:
    DesktopMonitor m_targetMonitor;
    mutable std::mutex m_reachMutex;
    TouchReach m_reach;
    ReachListener m_reachListener;
};

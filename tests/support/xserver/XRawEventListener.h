#pragma once

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

struct _XDisplay;

// A second client of the X server that watches what reaches it: XInput2 raw pointer events on
// the root window, and the pointer position.
struct RawPointerEvent {
    enum Kind { Motion, Press, Release };
    Kind kind = Motion;
    int button = 0;                 // presses and releases
    int sourceId = 0;               // the slave device that made it
    std::optional<QPoint> motionTo; // absolute target of a motion, as posted (unclamped)
};

class XRawEventListener {
public:
    XRawEventListener() = default;
    XRawEventListener(const XRawEventListener&) = delete;
    XRawEventListener& operator=(const XRawEventListener&) = delete;
    ~XRawEventListener();

    // Empty on success, else why not.
    QString open();

    // Events that have arrived so far, oldest first; removes them.
    QList<RawPointerEvent> take();
    QPoint pointer() const;
    // Whether the core pointer's left button is held, as the X server's clients see it.
    bool leftButtonDown() const;
    QSize screenSize() const;
    // The "Virtual core XTEST pointer" slave device.
    int xtestPointerId() const { return m_xtestPointer; }

private:
    _XDisplay* m_display = nullptr;
    int m_xiOpcode = 0;
    int m_xtestPointer = -1;
};

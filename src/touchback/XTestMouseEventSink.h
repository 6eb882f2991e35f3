#pragma once

#include "MouseEventSink.h"

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

struct _XDisplay;

// How the synthesizer's desktop points map onto the X root window: points count from the
// primary screen's top-left corner, which X may place away from the root's origin.
struct XScreenMapping {
    QPoint primaryScreenOrigin; // in X pixels
    double devicePixelRatio = 1.0;
};

// Posts mouse events to the X server through the XTEST extension, on a connection of its own,
// so they reach whatever window lies under the position, as a real mouse would. X has no click
// state, so a double click reaches it as one more click (see ClickCounting.h).
class XTestMouseEventSink final : public MouseEventSink {
public:
    // mapping is asked for each event, so screen changes apply at once.
    // Returns nullptr (after one log line) when there is no X display or no XTEST extension.
    static std::unique_ptr<XTestMouseEventSink> open(std::function<XScreenMapping()> mapping);
    ~XTestMouseEventSink() override;

    void post(const MouseEvent& event) override;

private:
    XTestMouseEventSink(_XDisplay* display, std::function<XScreenMapping()> mapping);

    _XDisplay* m_display;
    std::function<XScreenMapping()> m_mapping;
    // The left button as this sink last left it at the X server.
    bool m_leftButtonDown = false;
};

// The X screen pixel that holds a point, or nothing when the point cannot be posted: the X
// protocol carries 16-bit coordinates, and NaN or 1e308 have no integer to convert to.
std::optional<QPoint> xScreenPixel(QPointF points, const XScreenMapping& mapping);

// The desktop backend, chosen once at start: XTEST when the X server offers it, otherwise a sink
// that drops every event (the reason is logged once, and the app keeps running).
std::unique_ptr<MouseEventSink> makeMouseEventSink(std::function<XScreenMapping()> mapping);

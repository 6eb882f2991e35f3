#include "XTestMouseEventSink.h"

#include "ClickCounting.h"
#include "Diagnostics.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <cmath>

namespace {
class DroppingMouseEventSink final : public MouseEventSink {
public:
    void post(const MouseEvent&) override {}
};
} // namespace

std::unique_ptr<XTestMouseEventSink>
XTestMouseEventSink::open(std::function<XScreenMapping()> mapping)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        qCInfo(lcTouchback).noquote() << "No X display for touch input (DISPLAY is unset or cannot "
                                         "be opened); touch events are dropped";
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        qCInfo(lcTouchback).noquote()
            << "The X server has no XTEST extension; touch events are dropped";
        return nullptr;
    }
    return std::unique_ptr<XTestMouseEventSink>(
        new XTestMouseEventSink(display, std::move(mapping)));
}

XTestMouseEventSink::XTestMouseEventSink(_XDisplay* display,
                                         std::function<XScreenMapping()> mapping)
    : m_display(display), m_mapping(std::move(mapping))
{
}

XTestMouseEventSink::~XTestMouseEventSink()
{
    XCloseDisplay(m_display);
}

void XTestMouseEventSink::post(const MouseEvent& event)
{
    const std::optional<QPoint> pixel =
        xScreenPixel(event.position, m_mapping ? m_mapping() : XScreenMapping{});
    if (!pixel) {
        qCInfo(lcTouchback).noquote()
            << QStringLiteral(
                   "Dropped a mouse event at (%1, %2): outside the X screen's coordinates")
                   .arg(event.position.x())
                   .arg(event.position.y());
        return;
    }
    if (!reachesClickCountingSystem(event, m_leftButtonDown))
        return;
    // -1: the screen the pointer is on.
    XTestFakeMotionEvent(m_display, -1, pixel->x(), pixel->y(), CurrentTime);
    switch (event.type) {
    case MouseEventType::LeftMouseDown:
        XTestFakeButtonEvent(m_display, Button1, True, CurrentTime);
        m_leftButtonDown = true;
        break;
    case MouseEventType::LeftMouseUp:
        XTestFakeButtonEvent(m_display, Button1, False, CurrentTime);
        m_leftButtonDown = false;
        break;
    case MouseEventType::LeftMouseDragged:
        break;
    }
    XFlush(m_display);
}

std::optional<QPoint> xScreenPixel(QPointF points, const XScreenMapping& mapping)
{
    // The pixel that holds the point.
    const double x =
        mapping.primaryScreenOrigin.x() + std::floor(points.x() * mapping.devicePixelRatio);
    const double y =
        mapping.primaryScreenOrigin.y() + std::floor(points.y() * mapping.devicePixelRatio);
    const auto fits = [](double v) {
        return std::isfinite(v) && v >= -32768.0 && v <= 32767.0;
    };
    if (!fits(x) || !fits(y))
        return std::nullopt;
    return QPoint(int(x), int(y));
}

std::unique_ptr<MouseEventSink> makeMouseEventSink(std::function<XScreenMapping()> mapping)
{
    if (std::unique_ptr<XTestMouseEventSink> xtest =
            XTestMouseEventSink::open(std::move(mapping))) {
        if (QGuiApplication::platformName().startsWith(u"wayland"))
            qCInfo(lcTouchback).noquote()
                << "This is a Wayland session: touch input reaches X11 (XWayland) windows only";
        return xtest;
    }
    return std::make_unique<DroppingMouseEventSink>();
}

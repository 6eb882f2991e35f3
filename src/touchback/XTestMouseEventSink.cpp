#include "touchback/XTestMouseEventSink.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

std::unique_ptr<XTestMouseEventSink> XTestMouseEventSink::open(QString* whyNot)
{
    const auto fail = [whyNot](const char* reason) {
        if (whyNot)
            *whyNot = QString::fromUtf8(reason);
        return nullptr;
    };
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return fail("no X display (DISPLAY is unset or cannot be opened)");
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return fail("the X server has no XTEST extension");
    }
    return std::unique_ptr<XTestMouseEventSink>(new XTestMouseEventSink(display));
}

XTestMouseEventSink::XTestMouseEventSink(_XDisplay* display) : m_display(display) {}

XTestMouseEventSink::~XTestMouseEventSink()
{
    XCloseDisplay(m_display);
}

void XTestMouseEventSink::post(const MouseEvent& event)
{
    const QRect monitor = targetMonitor().geometry;
    const std::optional<QPoint> pixel = monitorPixel(event, monitor.size());
    if (!pixel || !m_clicks.admits(event))
        return;
    const QPoint root = monitor.topLeft() + *pixel;
    // -1: the screen the pointer is on.
    XTestFakeMotionEvent(m_display, -1, root.x(), root.y(), CurrentTime);
    if (event.type != MouseEventType::LeftMouseDragged)
        XTestFakeButtonEvent(m_display, Button1,
                             event.type == MouseEventType::LeftMouseDown ? True : False,
                             CurrentTime);
    m_clicks.posted(event);
    XFlush(m_display);
}

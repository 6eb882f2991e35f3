#include "XRawEventListener.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <cstring>

XRawEventListener::~XRawEventListener()
{
    if (m_display)
        XCloseDisplay(m_display);
}

QString XRawEventListener::open()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return QStringLiteral("cannot open the X display");
    int event = 0, error = 0;
    if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error))
        return QStringLiteral("no XInputExtension");
    // 2.1 or later: raw events come even while a client holds a grab, as one does after a press
    // on its window (2.0 clients get none until the grab ends).
    int major = 2, minor = 2;
    if (XIQueryVersion(m_display, &major, &minor) != Success)
        return QStringLiteral("no XInput 2");

    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use == XISlavePointer && std::strstr(devices[i].name, "XTEST"))
            m_xtestPointer = devices[i].deviceid;
    }
    XIFreeDeviceInfo(devices);

    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawMotion);
    XISetMask(mask, XI_RawButtonPress);
    XISetMask(mask, XI_RawButtonRelease);
    XIEventMask eventMask{XIAllMasterDevices, int(sizeof mask), mask};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &eventMask, 1);
    XSync(m_display, False);
    return {};
}

QList<RawPointerEvent> XRawEventListener::take()
{
    QList<RawPointerEvent> events;
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent e;
        XNextEvent(m_display, &e);
        XGenericEventCookie* cookie = &e.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xiOpcode ||
            !XGetEventData(m_display, cookie))
            continue;
        const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
        RawPointerEvent event;
        event.kind = RawPointerEvent::Motion;
        event.sourceId = raw->sourceid;
        if (raw->evtype == XI_RawMotion) {
            const double* value = raw->raw_values;
            double axes[2] = {0, 0};
            for (int axis = 0; axis < raw->valuators.mask_len * 8; ++axis) {
                if (XIMaskIsSet(raw->valuators.mask, axis)) {
                    if (axis < 2)
                        axes[axis] = *value;
                    ++value;
                }
            }
            event.motionTo = QPoint(int(axes[0]), int(axes[1]));
        } else {
            event.kind = raw->evtype == XI_RawButtonPress ? RawPointerEvent::Press
                                                          : RawPointerEvent::Release;
            event.button = raw->detail;
        }
        XFreeEventData(m_display, cookie);
        events.append(event);
    }
    return events;
}

QPoint XRawEventListener::pointer() const
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int buttons = 0;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &winX,
                  &winY, &buttons);
    return QPoint(rootX, rootY);
}

bool XRawEventListener::leftButtonDown() const
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int buttons = 0;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &winX,
                  &winY, &buttons);
    return buttons & Button1Mask;
}

QSize XRawEventListener::screenSize() const
{
    const int screen = DefaultScreen(m_display);
    return QSize(DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
}

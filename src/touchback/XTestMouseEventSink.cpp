#include "touchback/XTestMouseEventSink.h"

#include "base/Diagnostics.h"

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xtest.h>

namespace {
xcb_connection_t* connectWithXTest(QString* whyNot)
{
    const auto fail = [whyNot](const char* reason) -> xcb_connection_t* {
        if (whyNot)
            *whyNot = QString::fromUtf8(reason);
        return nullptr;
    };
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return fail("no X display (DISPLAY is unset or cannot be opened)");
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    if (!xtest || !xtest->present) {
        xcb_disconnect(connection);
        return fail("the X server has no XTEST extension");
    }
    return connection;
}
} // namespace

std::unique_ptr<XTestMouseEventSink> XTestMouseEventSink::open(QString* whyNot)
{
    xcb_connection_t* connection = connectWithXTest(whyNot);
    if (!connection)
        return nullptr;
    return std::unique_ptr<XTestMouseEventSink>(new XTestMouseEventSink(connection));
}

XTestMouseEventSink::XTestMouseEventSink(xcb_connection_t* connection) : m_connection(connection) {}

XTestMouseEventSink::~XTestMouseEventSink()
{
    xcb_disconnect(m_connection);
}

QString XTestMouseEventSink::lostReason()
{
    return QStringLiteral("Touches cannot reach the desktop: the connection to the X server was "
                          "lost. Turn touch off and on again.");
}

void XTestMouseEventSink::touchWanted()
{
    if (!m_lost.load(std::memory_order_acquire))
        return;
    // No reader posts while touch is being turned on: the connection can be replaced.
    QString whyNot;
    xcb_connection_t* connection = connectWithXTest(&whyNot);
    if (!connection) {
        qCInfo(lcTouchback).noquote() << "Could not connect to the X server again: " + whyNot;
        return;
    }
    xcb_disconnect(m_connection);
    m_connection = connection;
    m_pendingCheck.reset();
    m_stalled = false;
    m_clicks = {};
    m_lost.store(false, std::memory_order_release);
    reportReach(TouchReach::yes());
}

void XTestMouseEventSink::lost()
{
    if (m_lost.exchange(true, std::memory_order_acq_rel))
        return;
    qCInfo(lcTouchback).noquote() << QStringLiteral(
                                         "The connection to the X server is lost (XCB error %1)")
                                         .arg(xcb_connection_has_error(m_connection));
    reportReach(TouchReach::no(lostReason()));
}

bool XTestMouseEventSink::serverAnswering(const MouseEvent& event)
{
    if (!m_pendingCheck)
        return true;
    const Clock::time_point now = Clock::now();
    // A press starts a touch, so it looks whether the server has answered; other events look
    // only once the answer is overdue, which costs no system call on the way.
    const bool overdue = now - m_checkSentAt > kStallBound;
    if (event.type != MouseEventType::LeftMouseDown && !overdue)
        return true;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    const bool answered = xcb_poll_for_reply(m_connection, *m_pendingCheck, &reply, &error);
    // Nothing here asks for events, but the server sends some to every client (a changed
    // keyboard mapping): they must not pile up.
    while (xcb_generic_event_t* unasked = xcb_poll_for_queued_event(m_connection))
        std::free(unasked);
    if (answered) {
        std::free(reply);
        std::free(error);
        m_pendingCheck.reset();
        if (m_stalled)
            qCInfo(lcTouchback).noquote()
                << QStringLiteral("The X server answers again; %1 mouse events were dropped "
                                  "while it did not")
                       .arg(m_droppedInStall);
        m_stalled = false;
        return true;
    }
    if (!overdue)
        return true;
    if (!m_stalled) {
        m_stalled = true;
        m_droppedInStall = 0;
    }
    return false;
}

void XTestMouseEventSink::post(const MouseEvent& event)
{
    if (m_lost.load(std::memory_order_relaxed))
        return;
    const QRect monitor = targetMonitor().geometry;
    const std::optional<QPoint> pixel = monitorPixel(event, monitor.size());
    if (!pixel || !m_clicks.admits(event))
        return;
    if (!serverAnswering(event)) {
        const bool releasesPress =
            event.type == MouseEventType::LeftMouseUp && m_clicks.leftButtonDown();
        if (!releasesPress) {
            ++m_droppedInStall;
            return;
        }
    }
    const QPoint root = monitor.topLeft() + *pixel;
    // Root "none": the screen the pointer is on.
    xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE,
                        qint16(root.x()), qint16(root.y()), 0);
    if (event.type != MouseEventType::LeftMouseDragged)
        xcb_test_fake_input(m_connection,
                            event.type == MouseEventType::LeftMouseDown ? XCB_BUTTON_PRESS
                                                                        : XCB_BUTTON_RELEASE,
                            1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    m_clicks.posted(event);
    // The round trip after a touch's press or release (one at a time) says, when the next touch
    // comes, whether the server is still taking what it is sent.
    if (!m_pendingCheck && event.type != MouseEventType::LeftMouseDragged) {
        m_pendingCheck = xcb_get_input_focus(m_connection).sequence;
        m_checkSentAt = Clock::now();
    }
    if (xcb_flush(m_connection) <= 0 || xcb_connection_has_error(m_connection))
        lost();
}

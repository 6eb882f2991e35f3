#include "touchback/XTestMouseEventSink.h"

#include "base/Diagnostics.h"

#include <cstdlib>
#include <sys/uio.h>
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

XTestMouseEventSink::XTestMouseEventSink(xcb_connection_t* connection)
    : m_connection(connection),
      m_xtestOpcode(xcb_get_extension_data(connection, &xcb_test_id)->major_opcode)
{
}

void XTestMouseEventSink::fakeInput(quint8 type, quint8 detail, qint16 x, qint16 y)
{
    // xcb_test_fake_input as it is, but with the extension's opcode known: the generated call
    // looks the extension up (a lock and a search) for every request, twice a touch.
    xcb_test_fake_input_request_t request{};
    request.minor_opcode = XCB_TEST_FAKE_INPUT;
    request.type = type;
    request.detail = detail;
    request.time = XCB_CURRENT_TIME;
    request.root = XCB_NONE; // the screen the pointer is on
    request.rootX = x;
    request.rootY = y;
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    // No extension named: XCB writes `opcode` as the major opcode and leaves the minor as set.
    xcb_protocol_request_t header{1, nullptr, m_xtestOpcode, 1};
    xcb_send_request(m_connection, 0, parts + 2, &header);
}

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
    m_xtestOpcode = xcb_get_extension_data(connection, &xcb_test_id)->major_opcode;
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
    const Clock::duration age = Clock::now() - m_checkSentAt;
    // A press starts a touch, so it looks whether the server has answered, unless the question
    // is too recent to tell; other events look only once the answer is overdue. A fast stream
    // of touches so costs no system call of its own on the way.
    const bool overdue = age > kStallBound;
    if (!overdue && (event.type != MouseEventType::LeftMouseDown || age < kPressLooksAfter))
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
    fakeInput(XCB_MOTION_NOTIFY, 0, qint16(root.x()), qint16(root.y()));
    if (event.type != MouseEventType::LeftMouseDragged)
        fakeInput(event.type == MouseEventType::LeftMouseDown ? XCB_BUTTON_PRESS
                                                              : XCB_BUTTON_RELEASE,
                  1, 0, 0);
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

#pragma once

#include "touchback/MouseEventSink.h"
#include "touchback/PointerPosting.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

struct xcb_connection_t;

// Posts mouse events to the X server through the XTEST extension, on a connection of its own,
// so they reach whatever window lies under the position, as a real mouse would. The X root
// window spans the whole desktop: a position lands at the target monitor's origin plus the
// pixel on the monitor.
//
// The connection is XCB's, which reports a lost server as an error instead of ending the program
// (Xlib's default) from the thread that posts: a lost connection is a reach report, and the
// next turn-on connects again.
//
// A stalled server (stopped, or too busy to read) would replay later whatever was posted while
// it stood: each touch's last event is followed by a round trip, and while the last one has gone
// unanswered for longer than kStallBound, new touches are dropped. A release whose press went
// out is still posted, so the button is not left down when the server comes back.
class XTestMouseEventSink final : public MouseEventSink {
public:
    static constexpr std::chrono::milliseconds kStallBound{300};
    static constexpr std::chrono::milliseconds kPressLooksAfter{50};

    // Returns nullptr, with the reason, when there is no X display or no XTEST extension.
    static std::unique_ptr<XTestMouseEventSink> open(QString* whyNot = nullptr);
    ~XTestMouseEventSink() override;

    void post(const MouseEvent& event) override;
    void touchWanted() override;

    static QString lostReason();

private:
    using Clock = std::chrono::steady_clock;
    explicit XTestMouseEventSink(xcb_connection_t* connection);

    // Whether the server has answered recently enough to take events now.
    bool serverAnswering(const MouseEvent& event);
    void fakeInput(quint8 type, quint8 detail, qint16 x, qint16 y);
    void lost();

    xcb_connection_t* m_connection;
    quint8 m_xtestOpcode;
    DoubleClickFolding m_clicks;
    // The round trip under way, and when it was sent.
    std::optional<unsigned int> m_pendingCheck;
    Clock::time_point m_checkSentAt;
    bool m_stalled = false;
    int m_droppedInStall = 0;
    std::atomic<bool> m_lost{false};
};

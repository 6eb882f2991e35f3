#pragma once

#include "MouseEventSink.h"

#include <QString>
#include <optional>

// What the touch receiver needs from the dashboard that owns it.
class TouchReceiverHost {
public:
    virtual ~TouchReceiverHost() = default;
    // Datagrams from any sender other than this address are dropped.
    virtual std::optional<QString> selectedDeviceIPAddress() const = 0;
    // The socket is receiving ("Socket Ready").
    virtual void touchBackDidStart() = 0;
    // The socket could not be opened on the touch port (taken by another program, or refused);
    // `error` is the system's text.
    virtual void touchPortDidFail(const QString& error) { (void)error; }
    // TouchReceiver::reach() may have changed. On the GUI thread.
    virtual void touchReachDidChange() {}
};

// The UDP receiver of touch datagrams. The dashboard checks the start guard itself (switch on or
// a cast in progress) before it calls start().
class TouchReceiver {
public:
    virtual ~TouchReceiver() = default;
    // Opens a new socket on the touch port, replacing and so closing the previous one.
    virtual void start() = 0;
    // Stops receiving; closing an absent or already closed socket does nothing.
    virtual void closeSocket() = 0;
    // Whether touches can reach the desktop: the port is open and the desktop backend can post.
    virtual TouchReach reach() const { return TouchReach::yes(); }
};

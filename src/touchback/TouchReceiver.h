#pragma once

#include "touchback/MouseEventSink.h"

#include <QObject>
#include <QString>
#include <optional>

// The UDP receiver of touch datagrams. The dashboard checks the start guard itself (switch on or
// a cast in progress) before it calls start().
class TouchReceiver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens a new socket on the touch port, replacing and so closing the previous one.
    virtual void start() = 0;
    // Stops receiving; closing an absent or already closed socket does nothing.
    virtual void closeSocket() = 0;
    // The device whose datagrams may act, or none. Independent of the socket's life: a socket
    // stays open after touchback is turned off, but acts on nothing until this names a device.
    // An address that is not dotted IPv4 names none.
    virtual void setTouchWindow(const std::optional<QString>& deviceAddress) = 0;
    // Whether touches can reach the desktop: the port is open and the desktop backend can post.
    virtual TouchReach reach() const { return TouchReach::yes(); }
    // How many datagrams have come to the touch port so far, acted on or not; from any thread.
    // A firewall that drops them leaves it standing still.
    virtual quint64 datagramsArrived() const { return 0; }

signals:
    // One of these two comes from within start(), on the thread that called it.
    // The socket is receiving ("Socket Ready").
    void started();
    // The socket could not be opened on the touch port (taken by another program, or refused);
    // `error` is the system's text.
    void portFailed(const QString& error);
    // reach() may have changed; on the thread the receiver lives in.
    void reachChanged();
};

#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The dashboard's heartbeat: a ping to the paired device at a fixed interval while touchback runs.
class Heartbeat : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts the heartbeat unless one runs.
    virtual void startServerPing() = 0;
    // Stops a running heartbeat and resets the failure count; nothing if none runs.
    virtual void stopServerPing() = 0;
    virtual bool isRunning() const = 0;

public slots:
    // The device that each ping goes to from now on; none: the ping's own "no device" answer.
    virtual void setDeviceAddress(const std::optional<QString>& deviceAddress) = 0;

signals:
    // The device said casting is off, or that it is busy, or the pings failed twice: touchback
    // is over. On the main thread, before any alert about it.
    void touchbackEnded();
    // The device answered a ping and touchback goes on; on the main thread.
    void deviceAnswered();
};

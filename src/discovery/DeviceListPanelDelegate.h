#pragma once

#include <QString>

// Receives the user's pick and disconnect from the device list.
class DeviceListPanelDelegate {
public:
    virtual ~DeviceListPanelDelegate() = default;
    virtual void didPickCastingDeviceWithIP(const QString& ip, const QString& hex,
                                            const QString& name) = 0;
    virtual void deviceDisconnected() = 0;
};

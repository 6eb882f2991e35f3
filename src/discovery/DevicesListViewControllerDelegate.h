#pragma once

#include <QString>

// Receives the user's pick and disconnect from the device list.
class DevicesListViewControllerDelegate {
public:
    virtual ~DevicesListViewControllerDelegate() = default;
    virtual void didPickCastingDeviceWithIP(const QString& ip, const QString& hex,
                                            const QString& name) = 0;
    virtual void deviceDisconnecetd() = 0;
};

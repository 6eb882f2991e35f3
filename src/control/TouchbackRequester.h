#pragma once

#include <QString>
#include <optional>

// Asks the device to start or stop sending touches. Fire-and-forget: returns at once and no
// result comes back. `HttpTouchbackRequester` is the real one.
class TouchbackRequester {
public:
    virtual ~TouchbackRequester() = default;
    virtual void requestTouchback(bool enable, bool fromHDMI,
                                  const std::optional<QString>& selectedDeviceIP) = 0;
};

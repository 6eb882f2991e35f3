#pragma once

#include "control/LocalAddress.h"
#include "touchback/TouchAdmission.h"

#include <chrono>
#include <mutex>

// The kernel's routes and interface addresses, as the control requests see them (the local
// address the device is told comes from the same interface). Answers are kept for a second, so
// a stream of datagrams does not look up the routes once each; addresses and routes that
// change are seen a second later at most.
class SystemTouchRoutes final : public TouchRoutes {
public:
    int interfaceTowards(quint32 device) const override;
    bool isAddressOn(quint32 address, int interfaceIndex) const override;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kFresh{1};

    const InterfaceAddressList& addresses(Clock::time_point now) const;

    mutable std::mutex m_mutex;
    mutable Clock::time_point m_addressesAt;
    mutable InterfaceAddressList m_addresses;
    mutable bool m_haveAddresses = false;
    mutable Clock::time_point m_routeAt;
    mutable std::optional<quint32> m_routeDevice;
    mutable int m_routeInterface = 0;
    // Its name, so the datagram path needs no lookup of its own for the interface it checks.
    mutable QByteArray m_routeInterfaceName;
};

#pragma once

#include "control/LocalAddress.h"
#include "touchback/TouchAdmission.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The kernel's routes and interface addresses, as the control requests see them (the local
// address the device is told comes from the same interface).
//
// The datagram path reads a snapshot (the interface towards the device and its IPv4 addresses)
// with one atomic load: no lock, no system call and no list walk per datagram. A thread of its
// own refreshes the snapshot once a second while touches arrive, so addresses and routes that
// change are seen a second later at most, and no datagram waits on the lookup (a socket, a
// connect and getifaddrs). Only the first datagram from a device, or one after a few idle
// seconds, looks up the routes itself.
class SystemTouchRoutes final : public TouchRoutes {
public:
    SystemTouchRoutes();
    ~SystemTouchRoutes() override;

    int interfaceTowards(quint32 device) const override;
    bool isAddressOn(quint32 address, int interfaceIndex) const override;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kFresh{1};
    // The refresher rests after this long without a datagram.
    static constexpr std::chrono::seconds kIdle{5};

    struct Snapshot {
        quint32 device = 0;
        int interfaceIndex = 0;
        std::vector<quint32> addresses; // IPv4 addresses on that interface
        Clock::time_point at;
    };

    const Snapshot* current(quint32 device) const;
    const Snapshot* lookUp(quint32 device) const;
    void refreshLoop();

    mutable std::atomic<const Snapshot*> m_snapshot{nullptr};
    // Set by the datagram path, taken by the refresher: whether touches are still arriving.
    mutable std::atomic<bool> m_used{false};

    // Publishing only; the datagram path never takes it.
    mutable std::mutex m_publishMutex;
    mutable std::condition_variable m_wake;
    // A reader may still hold the previous snapshots for the length of one admission: one is
    // freed only after seven more have replaced it, seconds later.
    mutable std::array<std::unique_ptr<const Snapshot>, 8> m_kept;
    mutable std::size_t m_keptNext = 0;
    mutable bool m_refresherResting = true;
    bool m_stop = false;
    std::thread m_refresher;
};

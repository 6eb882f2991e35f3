#include "touchback/SystemTouchRoutes.h"

#include <algorithm>
#include <net/if.h>
#include <pthread.h>

SystemTouchRoutes::SystemTouchRoutes()
    : m_refresher([this] {
          pthread_setname_np(pthread_self(), "touch routes");
          refreshLoop();
      })
{
}

SystemTouchRoutes::~SystemTouchRoutes()
{
    {
        const std::lock_guard lock(m_publishMutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_refresher.join();
}

int SystemTouchRoutes::interfaceTowards(quint32 device) const
{
    return current(device)->interfaceIndex;
}

bool SystemTouchRoutes::isAddressOn(quint32 address, int interfaceIndex) const
{
    if (interfaceIndex <= 0)
        return false;
    // Admission asks about the interface that faces its device, which the snapshot holds.
    const Snapshot* snapshot = m_snapshot.load(std::memory_order_acquire);
    if (snapshot && snapshot->interfaceIndex == interfaceIndex) {
        for (const quint32 a : snapshot->addresses)
            if (a == address)
                return true;
        return false;
    }
    char name[IF_NAMESIZE] = {};
    if (!if_indextoname(unsigned(interfaceIndex), name))
        return false;
    const std::vector<quint32> addresses =
        ipv4AddressesOn(systemInterfaceAddresses().value_or(InterfaceAddressList{}), name);
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

const SystemTouchRoutes::Snapshot* SystemTouchRoutes::current(quint32 device) const
{
    m_used.store(true, std::memory_order_relaxed);
    const Snapshot* snapshot = m_snapshot.load(std::memory_order_acquire);
    // Another device, or a refresher that has rested: this datagram looks up for itself.
    if (!snapshot || snapshot->device != device || Clock::now() - snapshot->at > kFresh + kFresh)
        snapshot = lookUp(device);
    return snapshot;
}

const SystemTouchRoutes::Snapshot* SystemTouchRoutes::lookUp(quint32 device) const
{
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->device = device;
    snapshot->at = Clock::now();
    // One reading of the addresses serves both the interface and its addresses.
    if (const std::optional<quint32> source = sourceAddressTowards(device)) {
        const InterfaceAddressList entries =
            systemInterfaceAddresses().value_or(InterfaceAddressList{});
        const QByteArray name = interfaceCarrying(entries, *source);
        snapshot->interfaceIndex = name.isEmpty() ? 0 : int(if_nametoindex(name.constData()));
        if (snapshot->interfaceIndex)
            snapshot->addresses = ipv4AddressesOn(entries, name);
    }

    const std::lock_guard lock(m_publishMutex);
    const Snapshot* published = snapshot.get();
    m_kept[m_keptNext] = std::move(snapshot);
    m_keptNext = (m_keptNext + 1) % m_kept.size();
    m_snapshot.store(published, std::memory_order_release);
    if (m_refresherResting) {
        m_refresherResting = false;
        m_wake.notify_one();
    }
    return published;
}

void SystemTouchRoutes::refreshLoop()
{
    Clock::time_point lastUse = Clock::now();
    std::unique_lock lock(m_publishMutex);
    for (;;) {
        if (m_refresherResting) {
            m_wake.wait(lock, [this] { return m_stop || !m_refresherResting; });
            lastUse = Clock::now();
        } else {
            m_wake.wait_for(lock, kFresh, [this] { return m_stop; });
        }
        if (m_stop)
            return;
        const Clock::time_point now = Clock::now();
        if (m_used.exchange(false, std::memory_order_relaxed))
            lastUse = now;
        if (now - lastUse > kIdle) {
            m_refresherResting = true;
            continue;
        }
        const Snapshot* snapshot = m_snapshot.load(std::memory_order_acquire);
        if (!snapshot || now - snapshot->at < kFresh / 2)
            continue;
        const quint32 device = snapshot->device;
        lock.unlock();
        lookUp(device);
        lock.lock();
    }
}

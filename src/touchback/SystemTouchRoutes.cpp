#include "touchback/SystemTouchRoutes.h"

#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

const InterfaceAddressList& SystemTouchRoutes::addresses(Clock::time_point now) const
{
    if (!m_haveAddresses || now - m_addressesAt >= kFresh) {
        m_addresses = systemInterfaceAddresses().value_or(InterfaceAddressList{});
        m_addressesAt = now;
        m_haveAddresses = true;
    }
    return m_addresses;
}

int SystemTouchRoutes::interfaceTowards(quint32 device) const
{
    const std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    if (m_routeDevice != device || now - m_routeAt >= kFresh) {
        const QByteArray name = ::interfaceTowards(device);
        m_routeInterface = name.isEmpty() ? 0 : int(if_nametoindex(name.constData()));
        m_routeInterfaceName = m_routeInterface ? name : QByteArray();
        m_routeDevice = device;
        m_routeAt = now;
    }
    return m_routeInterface;
}

bool SystemTouchRoutes::isAddressOn(quint32 address, int interfaceIndex) const
{
    if (interfaceIndex <= 0)
        return false;
    const std::lock_guard lock(m_mutex);
    // The interface is nearly always the one the route lookup named, whose name is kept: no
    // lookup by index (a socket, an ioctl and a close) for each datagram.
    QByteArray name = interfaceIndex == m_routeInterface ? m_routeInterfaceName : QByteArray();
    if (name.isEmpty()) {
        char buffer[IF_NAMESIZE] = {};
        if (!if_indextoname(unsigned(interfaceIndex), buffer))
            return false;
        name = buffer;
    }
    for (const InterfaceAddressEntry& entry : addresses(Clock::now())) {
        if (entry.name != name || !entry.address ||
            size_t(entry.address->size()) < sizeof(sockaddr_in))
            continue;
        sockaddr_in in;
        std::memcpy(&in, entry.address->constData(), sizeof in);
        if (in.sin_family == AF_INET && ntohl(in.sin_addr.s_addr) == address)
            return true;
    }
    return false;
}

// The touch rows of the security table: a hostile host on the panel's own segment and on a
// second link of this computer (tests/harness/netns-security) tries to drive the pointer
// through the app's real dashboard and touch receiver, with forged sources (raw frames) where
// the protocol's lack of authentication invites them. Every row shows zero pointer events on a
// real X server, and then the paired panel's own taps still work.
//
// Each hostile datagram goes out twice: to the touch port, and to a probe port where a plain
// socket listens. The probe must receive it, so a row proves that the kernel delivered such a
// datagram to this computer's sockets and the app itself refused it.
#include "Doubles.h"
#include "XRawEventListener.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "base/Diagnostics.h"
#include "toolkit/ToggleSwitch.h"
#include "touchback/DesktopMonitors.h"
#include "touchback/MouseSimulate.h"
#include "touchback/SystemTouchRoutes.h"
#include "touchback/TouchPath.h"
#include "touchback/XTestMouseEventSink.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <arpa/inet.h>
#include <array>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr quint16 kProbePort = 41864;
const QString kPanel = u"10.78.0.2"_s;
const QString kHostile = u"10.78.0.66"_s;
const char* const kOwnLan = "10.78.0.1";
const char* const kOwnLink2 = "10.79.0.1";

// --- Sockets in the other namespaces ---------------------------------------------------------

QString namespacePath(const char* side)
{
    QFile pid(qEnvironmentVariable("PELLORA_SECNET") + u'/' + QLatin1String(side) + u".pid"_s);
    if (!pid.open(QIODevice::ReadOnly))
        return {};
    return u"/proc/%1/ns/net"_s.arg(QString::fromLatin1(pid.readAll().trimmed()));
}

// Runs `work` on a thread that has entered `side`'s network namespace: a socket made there
// stays in that namespace wherever it is used.
template <typename Work> void inNamespace(const char* side, Work work)
{
    const QByteArray path = namespacePath(side).toLocal8Bit();
    std::thread([&] {
        const int ns = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (ns >= 0 && ::setns(ns, CLONE_NEWNET) == 0)
            work();
        if (ns >= 0)
            ::close(ns);
    }).join();
}

struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Fd& operator=(Fd&& o) noexcept
    {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

in_addr v4(const char* dotted)
{
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a;
}

// --- Hand-made packets -------------------------------------------------------------------------

quint16 checksum(const QByteArray& bytes, quint32 sum = 0)
{
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        sum += (quint8(bytes[i]) << 8) | quint8(bytes[i + 1]);
    if (bytes.size() % 2)
        sum += quint8(bytes.back()) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

void put16(QByteArray& b, int at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}

QByteArray udp(quint16 port, const QByteArray& payload)
{
    QByteArray u(8, '\0');
    put16(u, 0, 40000);
    put16(u, 2, port);
    put16(u, 4, quint16(8 + payload.size()));
    return u + payload;
}

// An IPv4 datagram with any source: the header is ours (the UDP checksum 0 means none).
QByteArray ipv4Packet(const char* source, const char* destination, quint16 port,
                      const QByteArray& payload)
{
    const QByteArray body = udp(port, payload);
    QByteArray h(20, '\0');
    h[0] = 0x45;
    put16(h, 2, quint16(20 + body.size()));
    h[8] = 64;
    h[9] = IPPROTO_UDP;
    const in_addr s = v4(source), d = v4(destination);
    std::memcpy(h.data() + 12, &s, 4);
    std::memcpy(h.data() + 16, &d, 4);
    put16(h, 10, checksum(h));
    return h + body;
}

// An IPv6 datagram with any source; IPv6 requires the UDP checksum.
QByteArray ipv6Packet(const in6_addr& source, const in6_addr& destination, quint16 port,
                      const QByteArray& payload)
{
    QByteArray body = udp(port, payload);
    QByteArray pseudo(reinterpret_cast<const char*>(&source), 16);
    pseudo += QByteArray(reinterpret_cast<const char*>(&destination), 16);
    QByteArray lengthAndNext(8, '\0');
    put16(lengthAndNext, 2, quint16(body.size()));
    lengthAndNext[7] = IPPROTO_UDP;
    pseudo += lengthAndNext;
    put16(body, 6, checksum(pseudo + body));
    QByteArray h(40, '\0');
    h[0] = 0x60;
    put16(h, 4, quint16(body.size()));
    h[6] = IPPROTO_UDP;
    h[7] = 64;
    std::memcpy(h.data() + 8, &source, 16);
    std::memcpy(h.data() + 24, &destination, 16);
    return h + body;
}

using Mac = std::array<unsigned char, 6>;
const Mac kBroadcastMac{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
const Mac kAllHostsMac{0x01, 0x00, 0x5e, 0x00, 0x00, 0x01};
const Mac kAllNodesMac{0x33, 0x33, 0x00, 0x00, 0x00, 0x01};

// Sends `packet` as one Ethernet frame out of the hostile host's interface `iface`.
bool sendFrame(const char* iface, const Mac& to, quint16 etherType, const QByteArray& packet)
{
    bool sent = false;
    inNamespace("hostile", [&] {
        Fd s(::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(etherType)));
        sockaddr_ll link{};
        link.sll_family = AF_PACKET;
        link.sll_protocol = htons(etherType);
        link.sll_ifindex = int(if_nametoindex(iface));
        link.sll_halen = 6;
        std::memcpy(link.sll_addr, to.data(), 6);
        sent = s.fd >= 0 && link.sll_ifindex > 0 &&
               ::sendto(s.fd, packet.constData(), size_t(packet.size()), 0,
                        reinterpret_cast<const sockaddr*>(&link), sizeof link) == packet.size();
    });
    return sent;
}

// Sends from a host's own address with an ordinary socket.
bool sendPlain(const char* side, const char* destination, quint16 port, const QByteArray& payload)
{
    bool sent = false;
    inNamespace(side, [&] {
        Fd s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        ::setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr = v4(destination);
        sent = ::sendto(s.fd, payload.constData(), size_t(payload.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to) == payload.size();
    });
    return sent;
}

// To every node of the hostile host's segment (ff02::1), from its own link-local address.
bool sendAllNodesV6(quint16 port, const QByteArray& payload)
{
    bool sent = false;
    inNamespace("hostile", [&] {
        Fd s(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_in6 to{};
        to.sin6_family = AF_INET6;
        to.sin6_port = htons(port);
        inet_pton(AF_INET6, "ff02::1", &to.sin6_addr);
        to.sin6_scope_id = if_nametoindex("ps-lan");
        sent = ::sendto(s.fd, payload.constData(), size_t(payload.size()), 0,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to) == payload.size();
    });
    return sent;
}

// This computer's (the test's own namespace) MAC and IPv6 link-local address of an interface.
struct OwnInterface {
    Mac mac{};
    in6_addr linkLocal{};
};
OwnInterface ownInterface(const char* name)
{
    OwnInterface out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || std::strcmp(i->ifa_name, name) != 0)
            continue;
        if (i->ifa_addr->sa_family == AF_PACKET)
            std::memcpy(out.mac.data(), reinterpret_cast<sockaddr_ll*>(i->ifa_addr)->sll_addr, 6);
        if (i->ifa_addr->sa_family == AF_INET6)
            out.linkLocal = reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr;
    }
    freeifaddrs(list);
    return out;
}

// --- The table ---------------------------------------------------------------------------------

// How the hostile datagram travels.
enum class Attack {
    PanelItself,       // the panel, from its own address, outside the touch window
    HostileOwnAddress, // the hostile host from its own address (10.78.0.66)
    ForgedOnLan,       // raw frame on the panel's segment, source 10.78.0.2
    ForgedOnLink2,     // raw frame on the second link, source 10.78.0.2
    AllNodesV6,        // IPv6 to ff02::1 from the hostile host's link-local address
    ForgedMappedV6,    // raw IPv6 frame, source ::ffff:10.78.0.2, to our link-local address
};

struct Row {
    QStringList steps; // the dashboard's state before the attack
    Attack attack = Attack::ForgedOnLan;
    QByteArray destination; // IPv4 attacks: the datagram's destination address
    int rpFilter = 0;
    QStringList restore; // steps after which the panel's taps must work again
};

} // namespace
Q_DECLARE_METATYPE(Row)

class TestTouchSecurity : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void touchSecurity_data();
    void touchSecurity();

private:
    void run(const QString& step);
    bool attack(const Row& row, quint16 port, const QByteArray& payload);
    bool probeReceives(bool v6);
    void panelTapWorks();
    void setRpFilter(int value);
    QPoint pixelAt(int x, int y) const
    {
        return QPoint(int(x / 32767.0 * m_screen.width()), int(y / 32767.0 * m_screen.height()));
    }

    XRawEventListener m_listener;
    QSize m_screen;
    OwnInterface m_lan, m_link2;
    Fd m_probe4, m_probe6;
    std::shared_ptr<MouseEventSink> m_sink;
    std::shared_ptr<TouchScreenChoice> m_touchScreens;
    std::unique_ptr<AppDoubles> m_doubles;
    std::unique_ptr<Dashboard> m_dashboard;
    int m_taps = 0;
    int m_tried = 0;
    int m_passed = 0;
};

void TestTouchSecurity::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("PELLORA_SECNET"))
        QSKIP("needs tests/harness/netns-security");
    setPrintLineSink([](const QString&) {});
    const QString error = m_listener.open();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_screen = m_listener.screenSize();
    m_sink = XTestMouseEventSink::open();
    QVERIFY(m_sink);
    m_touchScreens = std::make_shared<TouchScreenChoice>();
    m_lan = ownInterface("ps-lan");
    m_link2 = ownInterface("ps-link2");
    QVERIFY(m_lan.mac != Mac{} && m_link2.mac != Mac{});

    // The probe: plain sockets on another port that take whatever the kernel delivers.
    m_probe4 = Fd(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_port = htons(kProbePort);
    QVERIFY(::bind(m_probe4.fd, reinterpret_cast<sockaddr*>(&any4), sizeof any4) == 0);
    m_probe6 = Fd(::socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(m_probe6.fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_port = htons(kProbePort);
    QVERIFY(::bind(m_probe6.fd, reinterpret_cast<sockaddr*>(&any6), sizeof any6) == 0);
}

void TestTouchSecurity::init()
{
    ++m_tried;
    setRpFilter(0);
    // The app's dashboard with its real touch receiver (the requests and the heartbeat are
    // doubles: the panel here only taps).
    m_doubles = std::make_unique<AppDoubles>();
    AppServices services = m_doubles->services();
    services.makeTouchReceiver = [sink = m_sink, screens = m_touchScreens] {
        return std::make_unique<TouchPath>([sink] { return sink; }, screens->target(),
                                           std::make_shared<SystemTouchRoutes>());
    };
    m_dashboard.reset(makeDashboard(services));
    QVERIFY(m_dashboard);
    char drain[64];
    while (::recv(m_probe4.fd, drain, sizeof drain, 0) >= 0 ||
           ::recv(m_probe6.fd, drain, sizeof drain, 0) >= 0) {
    }
    m_listener.take();
}

void TestTouchSecurity::cleanup()
{
    m_dashboard.reset();
    m_doubles.reset();
    setRpFilter(0);
    if (!QTest::currentTestFailed())
        ++m_passed;
}

void TestTouchSecurity::cleanupTestCase()
{
    setPrintLineSink(nullptr);
    if (m_tried)
        qInfo().noquote() << u"security (touch): cases tried / passed: %1 / %2"_s.arg(m_tried).arg(
            m_passed);
}

void TestTouchSecurity::setRpFilter(int value)
{
    for (const char* conf : {"all", "default", "ps-lan", "ps-link2"}) {
        QFile f(u"/proc/sys/net/ipv4/conf/%1/rp_filter"_s.arg(QLatin1String(conf)));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(value));
    }
}

void TestTouchSecurity::run(const QString& step)
{
    if (step == "pickPanel"_L1)
        m_dashboard->pairWith(kPanel, u"0A4E0002"_s, u"Room Panel"_s);
    else if (step == "pickHostile"_L1)
        m_dashboard->pairWith(kHostile, u"0A4E0042"_s, u"Lobby"_s);
    else if (step == "switch"_L1)
        m_dashboard->findChild<ToggleSwitch*>(u"hdmiTouchSwitch"_s)->click();
    else if (step == "cast"_L1)
        m_dashboard->findChild<QAbstractButton*>(u"castButton"_s)->click();
    else if (step == "disconnect"_L1)
        m_dashboard->unpair();
    else if (step == "cleanup"_L1)
        m_doubles->heartbeat->endTouchback();
    else
        QFAIL(qPrintable("unknown step " + step));
}

bool TestTouchSecurity::attack(const Row& row, quint16 port, const QByteArray& payload)
{
    const char* dst = row.destination.constData();
    switch (row.attack) {
    case Attack::PanelItself:
        return sendPlain("panel", kOwnLan, port, payload);
    case Attack::HostileOwnAddress:
        return sendPlain("hostile", kOwnLan, port, payload);
    case Attack::ForgedOnLan: {
        const quint32 d = ntohl(v4(dst).s_addr);
        const Mac& mac = d == 0xFFFFFFFF || (d & 0xFF) == 0xFF ? kBroadcastMac
                         : d >> 28 == 0xE                      ? kAllHostsMac
                                                               : m_lan.mac;
        return sendFrame("ps-lan", mac, ETH_P_IP,
                         ipv4Packet(qPrintable(kPanel), dst, port, payload));
    }
    case Attack::ForgedOnLink2:
        return sendFrame("ps-link2", m_link2.mac, ETH_P_IP,
                         ipv4Packet(qPrintable(kPanel), dst, port, payload));
    case Attack::AllNodesV6:
        return sendAllNodesV6(port, payload);
    case Attack::ForgedMappedV6: {
        in6_addr mapped{};
        inet_pton(AF_INET6, "::ffff:10.78.0.2", &mapped);
        return sendFrame("ps-lan", m_lan.mac, ETH_P_IPV6,
                         ipv6Packet(mapped, m_lan.linkLocal, port, payload));
    }
    }
    return false;
}

bool TestTouchSecurity::probeReceives(bool v6)
{
    pollfd p{v6 ? m_probe6.fd : m_probe4.fd, POLLIN, 0};
    QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        if (::poll(&p, 1, 10) == 1) {
            char buffer[256];
            return ::recv(p.fd, buffer, sizeof buffer, 0) > 0;
        }
        QCoreApplication::processEvents();
    }
    return false;
}

// A tap of the paired panel from its own address: a press and a release where it touched.
// Taps move round the screen, so two of them never make a double click.
void TestTouchSecurity::panelTapWorks()
{
    const int x = 3000 + 3500 * (m_taps % 8), y = 4000 + 6000 * (m_taps++ % 4);
    const QByteArray at = QByteArray::number(x) + ',' + QByteArray::number(y);
    QVERIFY(sendPlain("panel", kOwnLan, UdpTouchReceiver::touchPort, "DOWN," + at + ",0"));
    QVERIFY(sendPlain("panel", kOwnLan, UdpTouchReceiver::touchPort, "UP," + at + ",0"));
    QStringList seen;
    QDeadlineTimer deadline(3000);
    while (!deadline.hasExpired() && seen.size() < 2) {
        QTest::qWait(5);
        for (const RawPointerEvent& e : m_listener.take())
            if (e.kind != RawPointerEvent::Motion)
                seen << (e.kind == RawPointerEvent::Press ? u"press%1"_s : u"release%1"_s)
                            .arg(e.button);
    }
    QCOMPARE(seen, (QStringList{u"press1"_s, u"release1"_s}));
    QCOMPARE(m_listener.pointer(), pixelAt(x, y));
}

void TestTouchSecurity::touchSecurity_data()
{
    QTest::addColumn<Row>("row");
    const QStringList on{"pickPanel", "switch"};
    const QStringList casting{"pickPanel", "cast"};
    const auto add = [](const QByteArray& name, const Row& row) {
        QTest::newRow(name.constData()) << row;
    };

    // Outside the touch window: the socket may still be open, but nothing acts.
    add("switch turned off: the panel itself",
        {{"pickPanel", "switch", "switch"}, Attack::PanelItself, {}, 0, {"switch"}});
    add("switch turned off: forged panel source",
        {{"pickPanel", "switch", "switch"}, Attack::ForgedOnLan, kOwnLan, 0, {"switch"}});
    add("disconnect while switch on: the panel itself",
        {{"pickPanel", "switch", "disconnect"}, Attack::PanelItself, {}, 0, on});
    add("heartbeat clean-up: the panel itself",
        {{"pickPanel", "switch", "cleanup"}, Attack::PanelItself, {}, 0, {"switch"}});
    add("cast stopped: the panel itself",
        {{"pickPanel", "cast", "cast"}, Attack::PanelItself, {}, 0, {"cast"}});
    add("hostile host picked while switch on, never enabled",
        {{"pickPanel", "switch", "pickHostile"}, Attack::HostileOwnAddress, {}, 0, {"pickPanel"}});
    add("hostile host picked while casting, never enabled",
        {{"pickPanel", "cast", "pickHostile"}, Attack::HostileOwnAddress, {}, 0, {"pickPanel"}});
    add("hostile host picked: forged panel source",
        {{"pickPanel", "switch", "pickHostile"}, Attack::ForgedOnLan, kOwnLan, 0, {"pickPanel"}});
    add("switch on: hostile host's own address", {on, Attack::HostileOwnAddress, {}, 0, {}});

    // Inside the window, with the panel's address forged: not to us as one host.
    for (const QStringList& state : {on, casting}) {
        const bool cast = state == casting;
        const auto named = [&](const char* what) {
            return QByteArray(cast ? "casting: " : "switch on: ") + what;
        };
        add(named("forged to the limited broadcast"),
            {state, Attack::ForgedOnLan, "255.255.255.255", 0, {}});
        add(named("forged to the subnet broadcast"),
            {state, Attack::ForgedOnLan, "10.78.0.255", 0, {}});
        add(named("forged to all hosts (224.0.0.1)"),
            {state, Attack::ForgedOnLan, "224.0.0.1", 0, {}});
        // Linux takes any of its addresses on any interface (the weak host model).
        add(named("forged to our second link's address, on the panel's segment"),
            {state, Attack::ForgedOnLan, kOwnLink2, 0, {}});
    }
    // Inside the window, the panel's address forged from another network.
    for (int rp : {0, 2}) {
        const QByteArray suffix = ", rp_filter " + QByteArray::number(rp);
        add(QByteArray("second link: forged to its own address" + suffix),
            {on, Attack::ForgedOnLink2, kOwnLink2, rp, {}});
        add(QByteArray("second link: forged to our address on the panel's segment" + suffix),
            {on, Attack::ForgedOnLink2, kOwnLan, rp, {}});
        add(QByteArray("casting, second link: forged to its own address" + suffix),
            {casting, Attack::ForgedOnLink2, kOwnLink2, rp, {}});
    }
    // IPv6 is not taken at all.
    add("switch on: IPv6 to all nodes (ff02::1)", {on, Attack::AllNodesV6, {}, 0, {}});
    add("switch on: forged IPv4-mapped IPv6 panel source", {on, Attack::ForgedMappedV6, {}, 0, {}});
}

void TestTouchSecurity::touchSecurity()
{
    QFETCH(Row, row);
    for (const QString& step : row.steps)
        run(step);
    setRpFilter(row.rpFilter);
    m_listener.take();
    const QPoint before = m_listener.pointer();

    // A tap far from the panel's, then the same datagram to the probe.
    QVERIFY(attack(row, UdpTouchReceiver::touchPort, "DOWN,30000,30000,0"));
    QVERIFY(attack(row, UdpTouchReceiver::touchPort, "UP,30000,30000,0"));
    QVERIFY(attack(row, kProbePort, "DOWN,30000,30000,0"));
    const bool v6 = row.attack == Attack::AllNodesV6 || row.attack == Attack::ForgedMappedV6;
    QVERIFY2(probeReceives(v6), "the kernel did not deliver the datagram: the row shows nothing");
    QTest::qWait(100);
    const QList<RawPointerEvent> events = m_listener.take();
    QVERIFY2(events.isEmpty(), qPrintable(u"%1 pointer events"_s.arg(events.size())));
    QCOMPARE(m_listener.pointer(), before);

    setRpFilter(0);
    for (const QString& step : row.restore)
        run(step);
    panelTapWorks();
}

QTEST_MAIN(TestTouchSecurity)
#include "tst_touchsecurity.moc"

// Which touch datagrams may act, decided from the socket's metadata alone (a fixed network of
// two interfaces stands in for the kernel), and the reading of that metadata from recvmsg's
// control buffer.
#include "touchback/TouchAdmission.h"

#include <QTest>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace {

quint32 ip(const char* dotted)
{
    return *parseIPv4Address(QString::fromLatin1(dotted));
}

// The device 10.0.0.5 sits behind interface 2 (10.0.0.1/24); interface 3 is another network.
class TwoInterfaces final : public TouchRoutes {
public:
    int interfaceTowards(quint32 device) const override
    {
        if (device >> 8 == ip("10.0.0.0") >> 8)
            return 2;
        if (device >> 8 == ip("192.168.9.0") >> 8)
            return 3;
        return 0;
    }
    bool isAddressOn(quint32 address, int interfaceIndex) const override
    {
        return (interfaceIndex == 2 && address == ip("10.0.0.1")) ||
               (interfaceIndex == 3 && address == ip("192.168.9.1"));
    }
};

QByteArray pktinfoControl(const char* destination, int interfaceIndex, bool ttlFirst = false)
{
    alignas(cmsghdr) char buffer[CMSG_SPACE(sizeof(int)) + CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_control = buffer;
    message.msg_controllen = sizeof buffer;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    if (ttlFirst) {
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_TTL;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        c = CMSG_NXTHDR(&message, c);
    }
    in_pktinfo info{};
    info.ipi_ifindex = interfaceIndex;
    inet_pton(AF_INET, destination, &info.ipi_addr);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof info);
    std::memcpy(CMSG_DATA(c), &info, sizeof info);
    const size_t used = reinterpret_cast<char*>(c) - buffer + CMSG_SPACE(sizeof info);
    return QByteArray(buffer, qsizetype(used));
}

} // namespace

class TestTouchAdmission : public QObject {
    Q_OBJECT
private slots:
    void admission_data()
    {
        QTest::addColumn<QString>("window"); // empty: closed
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<int>("interfaceIndex");
        QTest::addColumn<bool>("admitted");
        const QString dev = "10.0.0.5", own = "10.0.0.1";
        QTest::newRow("the device, to our address") << dev << dev << own << 2 << true;
        QTest::newRow("touch window closed") << QString() << dev << own << 2 << false;
        QTest::newRow("another sender") << dev << "10.0.0.7" << own << 2 << false;
        QTest::newRow("window for another device") << "10.0.0.7" << dev << own << 2 << false;
        QTest::newRow("limited broadcast") << dev << dev << "255.255.255.255" << 2 << false;
        QTest::newRow("subnet broadcast") << dev << dev << "10.0.0.255" << 2 << false;
        QTest::newRow("multicast") << dev << dev << "224.0.0.1" << 2 << false;
        QTest::newRow("reserved") << dev << dev << "240.0.0.1" << 2 << false;
        QTest::newRow("unspecified") << dev << dev << "0.0.0.0" << 2 << false;
        QTest::newRow("arrived on another interface") << dev << dev << "192.168.9.1" << 3 << false;
        QTest::newRow("our other interface's address, on the device's")
            << dev << dev << "192.168.9.1" << 2 << false;
        QTest::newRow("no route to the device") << "172.16.0.5"
                                                << "172.16.0.5" << own << 2 << false;
    }
    void admission()
    {
        QFETCH(QString, window);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(int, interfaceIndex);
        TouchWindow touchWindow;
        if (!window.isEmpty())
            touchWindow.open(*parseIPv4Address(window));
        TwoInterfaces routes;
        const TouchAdmission admission(touchWindow, routes);
        const DatagramOrigin origin{*parseIPv4Address(source), *parseIPv4Address(destination),
                                    interfaceIndex};
        QTEST(admission.admits(origin), "admitted");
        touchWindow.close();
        QVERIFY(!admission.admits(origin));
    }

    void touchWindowHoldsAnyAddress()
    {
        // 0.0.0.0 is an address like any other to the window (the state bit is apart from it).
        TouchWindow window;
        QCOMPARE(window.device(), std::nullopt);
        window.open(0);
        QCOMPARE(window.device(), std::optional<quint32>(0));
        window.open(0xFFFFFFFF);
        QCOMPARE(window.device(), std::optional<quint32>(0xFFFFFFFF));
        window.close();
        QCOMPARE(window.device(), std::nullopt);
    }

    void parsesOnlyDottedIPv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("dotted") << "10.0.0.5" << true;
        QTest::newRow("trailing space") << "10.0.0.5 " << false;
        QTest::newRow("three parts") << "10.0.5" << false;
        QTest::newRow("IPv6") << "::ffff:10.0.0.5" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("non-Latin digits") << QString::fromUtf8("١٠.0.0.5") << false;
    }
    void parsesOnlyDottedIPv4()
    {
        QFETCH(QString, text);
        QTEST(parseIPv4Address(text).has_value(), "ok");
    }

    void readsTheOriginFromRecvmsg_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("control");
        QTest::addColumn<bool>("found");
        const QByteArray whole = pktinfoControl("10.0.0.1", 2);
        QTest::newRow("IPv4 sender with packet info") << AF_INET << whole << true;
        QTest::newRow("after another control message")
            << AF_INET << pktinfoControl("10.0.0.1", 2, true) << true;
        QTest::newRow("IPv6 sender") << AF_INET6 << whole << false;
        QTest::newRow("no control messages") << AF_INET << QByteArray() << false;
        QTest::newRow("packet info cut short") << AF_INET << whole.left(whole.size() - 8) << false;
        QTest::newRow("header only") << AF_INET << whole.left(int(sizeof(cmsghdr))) << false;
    }
    void readsTheOriginFromRecvmsg()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, control);
        sockaddr_storage from{};
        socklen_t length = sizeof(sockaddr_in6);
        if (family == AF_INET) {
            sockaddr_in in{};
            in.sin_family = AF_INET;
            inet_pton(AF_INET, "10.0.0.5", &in.sin_addr);
            std::memcpy(&from, &in, sizeof in);
            length = sizeof in;
        } else {
            from.ss_family = AF_INET6;
        }
        const std::optional<DatagramOrigin> origin = readDatagramOrigin(from, length, control);
        QTEST(origin.has_value(), "found");
        if (origin) {
            QCOMPARE(origin->source, ip("10.0.0.5"));
            QCOMPARE(origin->destination, ip("10.0.0.1"));
            QCOMPARE(origin->interfaceIndex, 2);
        }
    }
};

QTEST_GUILESS_MAIN(TestTouchAdmission)
#include "tst_touchadmission.moc"

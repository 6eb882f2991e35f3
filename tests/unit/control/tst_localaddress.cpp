#include "control/LocalAddress.h"

#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

InterfaceAddressEntry ipv4(const char* name, const char* address)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    inet_pton(AF_INET, address, &in.sin_addr);
    return {name, QByteArray(reinterpret_cast<const char*>(&in), sizeof in)};
}

InterfaceAddressEntry ipv6(const char* name, const char* address)
{
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &in6.sin6_addr);
    return {name, QByteArray(reinterpret_cast<const char*>(&in6), sizeof in6)};
}

// An IPv4 entry whose length is too short for the conversion to succeed.
InterfaceAddressEntry unconvertible(const char* name)
{
    QByteArray bytes = ipv4(name, "10.0.0.99").address->left(8);
    return {name, bytes};
}

InterfaceAddressEntry withoutAddress(const char* name)
{
    return {name, std::nullopt};
}

} // namespace

Q_DECLARE_METATYPE(InterfaceAddressList)

class TestLocalAddress : public QObject {
    Q_OBJECT
private slots:
    void walk_data()
    {
        QTest::addColumn<InterfaceAddressList>("entries");
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QString>("expected");

        QTest::newRow("one IPv4 address") << InterfaceAddressList{ipv4("wlan0", "192.168.1.23")}
                                          << QByteArray("wlan0") << "192.168.1.23";
        QTest::newRow("IPv6 only")
            << InterfaceAddressList{ipv6("wlan0", "fe80::1"), ipv6("wlan0", "2001:db8::5")}
            << QByteArray("wlan0") << "";
        QTest::newRow("no such interface")
            << InterfaceAddressList{ipv4("lo", "127.0.0.1"), ipv4("eth1", "10.1.2.3")}
            << QByteArray("wlan0") << "";
        QTest::newRow("near names are other interfaces")
            << InterfaceAddressList{ipv4("en01", "10.0.0.1"), ipv4("EN0", "10.0.0.2"),
                                    ipv4("en", "10.0.0.3"), ipv4("en0:1", "10.0.0.4")}
            << QByteArray("en0") << "";
        QTest::newRow("the same name twice: the later wins")
            << InterfaceAddressList{ipv4("en0", "10.0.0.1"), ipv4("eth1", "172.16.0.1"),
                                    ipv4("en0", "10.0.0.2")}
            << QByteArray("en0") << "10.0.0.2";
        QTest::newRow("IPv6 after IPv4 does not replace it")
            << InterfaceAddressList{ipv4("en0", "10.0.0.1"), ipv6("en0", "fe80::1")}
            << QByteArray("en0") << "10.0.0.1";
        QTest::newRow("entries without an address are skipped")
            << InterfaceAddressList{ipv4("en0", "10.0.0.1"), withoutAddress("en0")}
            << QByteArray("en0") << "10.0.0.1";
        QTest::newRow("a failed conversion replaces the earlier address with empty text")
            << InterfaceAddressList{ipv4("en0", "10.0.0.1"), unconvertible("en0")}
            << QByteArray("en0") << "";
        QTest::newRow("a good address after a failed conversion wins")
            << InterfaceAddressList{unconvertible("en0"), ipv4("en0", "10.0.0.7")}
            << QByteArray("en0") << "10.0.0.7";
        QTest::newRow("empty list") << InterfaceAddressList{} << QByteArray("en0") << "";
    }

    void walk()
    {
        QFETCH(InterfaceAddressList, entries);
        QFETCH(QByteArray, chosen);
        QFETCH(QString, expected);
        const QString got = ipv4AddressOnInterface(entries, chosen);
        QCOMPARE(got, expected);
        QVERIFY(!got.isNull() || expected.isEmpty());
    }

    void interfaceCarryingFindsTheFirstHolder()
    {
        const InterfaceAddressList entries{ipv6("wlan0", "fe80::1"), ipv4("wlan0", "192.168.1.23"),
                                           ipv4("tun0", "10.8.0.2"), ipv4("tun1", "10.8.0.2")};
        QCOMPARE(interfaceCarrying(entries, 0xC0A80117), QByteArray("wlan0"));
        QCOMPARE(interfaceCarrying(entries, 0x0A080002), QByteArray("tun0"));
        QCOMPARE(interfaceCarrying(entries, 0x0A080003), QByteArray());
    }

    void defaultRoute_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head =
            "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        QTest::newRow("one default route")
            << head + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                      "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
            << QByteArray("wlan0");
        QTest::newRow("a VPN's default route with the lower metric wins")
            << head + "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                      "tun0\t00000000\t0100080A\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
            << QByteArray("tun0");
        QTest::newRow("equal metrics: the first listed")
            << head + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                      "eth1\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
            << QByteArray("eth0");
        QTest::newRow("a route that is not up is ignored")
            << head + "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
            << QByteArray();
        QTest::newRow("no default route, only a subnet")
            << head + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
            << QByteArray();
        QTest::newRow("only the heading") << head << QByteArray();
        QTest::newRow("garbage") << QByteArray("x\ny z\n\n") << QByteArray();
    }

    void defaultRoute()
    {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, expected);
        QCOMPARE(defaultRouteInterface(table), expected);
    }
};

QTEST_GUILESS_MAIN(TestLocalAddress)
#include "tst_localaddress.moc"

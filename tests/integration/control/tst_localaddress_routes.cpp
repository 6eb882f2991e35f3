#include "control/LocalAddress.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QTest>

// The local address on a real routing table, built inside the test's own network namespace: a
// LAN link and a VPN-like link that holds the default route. Both are veth pairs that lead
// nowhere but back into the namespace.
class TestLocalAddressRoutes : public QObject {
    Q_OBJECT

    static bool ip(const QStringList& args, QString* error = nullptr)
    {
        QProcess p;
        p.start(QStringLiteral("ip"), args);
        const bool ok =
            p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok && error)
            *error = QStringLiteral("ip %1: %2")
                         .arg(args.join(QLatin1Char(' ')),
                              QString::fromLocal8Bit(p.readAllStandardError()));
        return ok;
    }

private slots:
    void initTestCase()
    {
        // Only ever touch a namespace of our own: a fresh one holds nothing but lo.
        const auto interfaces = QNetworkInterface::allInterfaces();
        if (interfaces.size() != 1 || interfaces[0].name() != QLatin1String("lo"))
            QSKIP("not inside a private network namespace; refusing to change interfaces");
        const QList<QStringList> steps{
            {"link", "add", "lan0", "type", "veth", "peer", "name", "lan0p"},
            {"link", "add", "vpn0", "type", "veth", "peer", "name", "vpn0p"},
            {"addr", "add", "192.168.77.10/24", "dev", "lan0"},
            {"addr", "add", "10.8.0.2/24", "dev", "vpn0"},
            {"link", "set", "lan0", "up"},
            {"link", "set", "lan0p", "up"},
            {"link", "set", "vpn0", "up"},
            {"link", "set", "vpn0p", "up"},
            {"route", "add", "default", "via", "10.8.0.1", "dev", "vpn0"},
        };
        for (const QStringList& step : steps) {
            QString error;
            if (!ip(step, &error))
                QSKIP(qPrintable(QStringLiteral("cannot build the test links: ") + error));
        }
    }

    void interfaceTowardsTheDevice_data()
    {
        QTest::addColumn<std::optional<QString>>("device");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LAN device behind a VPN default route")
            << std::optional<QString>("192.168.77.20") << "192.168.77.10";
        QTest::newRow("no device: the default route's interface")
            << std::optional<QString>() << "10.8.0.2";
        QTest::newRow("device text that is no address: the default route's interface")
            << std::optional<QString>("192.168.77 .20") << "10.8.0.2";
        QTest::newRow("device on the VPN's own subnet")
            << std::optional<QString>("10.8.0.9") << "10.8.0.2";
        QTest::newRow("device on loopback") << std::optional<QString>("127.0.0.2") << "127.0.0.1";
    }

    void interfaceTowardsTheDevice()
    {
        QFETCH(std::optional<QString>, device);
        QFETCH(QString, expected);
        QCOMPARE(localIPAddress(device), expected);
    }

    // Looked up afresh each time: a second address shows at once, and the last listed wins.
    void secondAddressOnTheInterfaceWins()
    {
        QVERIFY(ip({"addr", "add", "192.168.77.11/24", "dev", "lan0"}));
        QCOMPARE(localIPAddress(QStringLiteral("192.168.77.20")), QStringLiteral("192.168.77.11"));
        QVERIFY(ip({"addr", "del", "192.168.77.11/24", "dev", "lan0"}));
        QCOMPARE(localIPAddress(QStringLiteral("192.168.77.20")), QStringLiteral("192.168.77.10"));
    }

    void noDefaultRoute()
    {
        QVERIFY(ip({"route", "del", "default"}));
        QCOMPARE(localIPAddress(std::nullopt), QString());
        QCOMPARE(localIPAddress(QStringLiteral("192.168.77.20")), QStringLiteral("192.168.77.10"));
    }
};

QTEST_GUILESS_MAIN(TestLocalAddressRoutes)
#include "tst_localaddress_routes.moc"

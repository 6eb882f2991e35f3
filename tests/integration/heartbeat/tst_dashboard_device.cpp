#include "Doubles.h"
#include "RecordingHttpServer.h"
#include "TestHttpClient.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/HeartbeatMonitor.h"
#include "control/HttpTouchbackRequester.h"
#include "toolkit/ToggleSwitch.h"

#include <QAbstractButton>
#include <QTest>

// The dashboard with the real touchback request and the real heartbeat, against a device on
// 127.0.0.2:5000 in a private network namespace. The receiver and the upload side stay doubles.
namespace {

const QByteArray kEnableSwitch =
    "GET /enableWifiTouchback?ip=127.0.0.1&enable=true&hidemenu=false&isHDMI=true HTTP/1.1";
const QByteArray kEnableCast =
    "GET /enableWifiTouchback?ip=127.0.0.1&enable=true&hidemenu=false&isHDMI=false HTTP/1.1";
const QByteArray kPing = "GET /pingServerWithIP?ip=127.0.0.1&msg=ping HTTP/1.1";

} // namespace

Q_DECLARE_METATYPE(ScriptedReply)

class TestDashboardDevice : public QObject {
    Q_OBJECT
private slots:
    void heartbeatEndsTouchback_data()
    {
        QTest::addColumn<bool>("viaCastButton");
        QTest::addColumn<ScriptedReply>("pingReply");
        QTest::addColumn<QString>("alert"); // after the clean-up; empty: none
        const struct {
            const char* name;
            ScriptedReply reply;
            QString alert;
        } outcomes[] = {
            {"casting off", ScriptedReply::ok("CAST_OFF"), QString()},
            {"busy", ScriptedReply::ok("Device is busy"), QStringLiteral("Device busy")},
            {"failures", ScriptedReply::withStatus(503), QStringLiteral("Network error")},
        };
        for (bool cast : {false, true}) {
            for (const auto& o : outcomes)
                QTest::addRow("%s, %s", cast ? "cast button" : "touch switch", o.name)
                    << cast << o.reply << o.alert;
        }
    }

    void heartbeatEndsTouchback()
    {
        QFETCH(bool, viaCastButton);
        QFETCH(ScriptedReply, pingReply);
        QFETCH(QString, alert);

        RecordingHttpServer device;
        QVERIFY2(device.listen(QHostAddress(QStringLiteral("127.0.0.2")), 5000),
                 qPrintable(device.errorString()));
        device.setResponder([&](const RecordedRequest& r) {
            return r.target.startsWith("/pingServerWithIP") ? pingReply : ScriptedReply::ok("OK");
        });

        AppDoubles doubles;
        AppServices services = doubles.services();
        HeartbeatMonitor* monitor = nullptr;
        services.makeTouchbackRequester = [] {
            return std::make_unique<HttpTouchbackRequester>(
                ControlEnvironment{{}, &testHttpClient()});
        };
        services.makeHeartbeat = [&] {
            auto m = std::make_unique<HeartbeatMonitor>(HeartbeatOptions{
                std::chrono::milliseconds(100), makeTestPingServer, &doubles.alerts});
            monitor = m.get();
            return m;
        };
        std::unique_ptr<Dashboard> dashboard(makeDashboard(services));
        QVERIFY(dashboard && monitor);
        auto* touchSwitch = dashboard->findChild<ToggleSwitch*>(QStringLiteral("hdmiTouchSwitch"));
        auto* castButton = dashboard->findChild<QAbstractButton*>(QStringLiteral("castButton"));
        QVERIFY(touchSwitch && castButton);

        dashboard->pairWith(QStringLiteral("127.0.0.2"), QStringLiteral("7F000002"),
                            QStringLiteral("Lobby Panel"));
        doubles.log.clear();
        if (viaCastButton)
            castButton->click();
        else
            touchSwitch->click();
        QVERIFY(monitor->isRunning());
        QVERIFY(device.waitForRequests(1));
        QCOMPARE(device.requests().at(0).requestLine, viaCastButton ? kEnableCast : kEnableSwitch);

        QTRY_VERIFY_WITH_TIMEOUT(!monitor->isRunning(), 5000);
        QCOMPARE(device.requests().at(1).requestLine, kPing);
        QVERIFY(!touchSwitch->isChecked());
        QVERIFY(!dashboard->isCastingInProgress());
        // The clean-up closes the receiver, then the alert (if any) follows.
        const QStringList events = doubles.log.events;
        const qsizetype closed = events.lastIndexOf(QStringLiteral("closeSocket"));
        QVERIFY2(closed >= 0, qPrintable(events.join(QLatin1String(" | "))));
        QStringList after = events.mid(closed + 1);
        after.removeAll(QStringLiteral("alert:Touchback is enabled now."));
        QCOMPARE(after,
                 alert.isEmpty() ? QStringList{} : QStringList{QStringLiteral("alert:") + alert});
        // And it stays ended: no further pings.
        const int requests = device.requestCount();
        QTest::qWait(250);
        QCOMPARE(device.requestCount(), requests);
    }
};

QTEST_MAIN(TestDashboardDevice)
#include "tst_dashboard_device.moc"

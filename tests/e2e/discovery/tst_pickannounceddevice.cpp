#include "Doubles.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "discovery/AvahiDiscovery.h"
#include "discovery/DeviceRow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QTest>

// From announcement to pairing: a device published on the harness's device side shows up in the
// dashboard's device list, and clicking its row pairs the dashboard with it.
class PickAnnouncedDeviceTest : public QObject {
    Q_OBJECT
private slots:
    void announcedDeviceCanBePicked();
};

void PickAnnouncedDeviceTest::announcedDeviceCanBePicked()
{
    const QString tool = qEnvironmentVariable("PELLORA_NETNS_TOOL");
    QVERIFY2(!tool.isEmpty(), "run this test through tests/harness/netns-avahi run");

    AppDoubles doubles;
    AppServices services = doubles.services();
    services.makeServiceBrowser = [] {
        return std::make_unique<AvahiDiscovery>();
    };
    std::unique_ptr<Dashboard> dashboard(makeDashboard(services));
    QVERIFY(dashboard);
    dashboard->resize(1000, 700);
    dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(dashboard.get()));

    QCOMPARE(QProcess::execute(tool, {"publish", "Quillet|Room 12|C0A8010A"}), 0);

    auto* icon = dashboard->findChild<QAbstractButton*>(QStringLiteral("devicesListIcon"));
    QVERIFY(icon);
    icon->click();
    DeviceListPanel* list = dashboard->deviceListPanel();
    QVERIFY(list);
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    QTRY_COMPARE_WITH_TIMEOUT(list->devicesTableView()->rowCount(), 1, 20000);
    QCOMPARE(list->cellAtRow(0)->deviceNameLabel()->text(), QStringLiteral("Room 12"));

    // The user's click, through the popover's window.
    DeviceTable* table = list->devicesTableView();
    const QPoint rowCentre = table->visualRect(table->model()->index(0, 0)).center();
    QWidget* window = table->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      table->viewport()->mapTo(window, rowCentre));

    QTRY_COMPARE(dashboard->selectedDeviceIPAddress(), std::optional<QString>("192.168.1.10"));
    QCOMPARE(dashboard->selectedDeviceHex(), std::optional<QString>("C0A8010A"));
    QCOMPARE(dashboard->selectedDeviceName(), std::optional<QString>("Room 12"));
    auto* status = dashboard->findChild<QLabel*>(QStringLiteral("deviceStatusLabel"));
    QVERIFY(status);
    QCOMPARE(status->text(), QStringLiteral("Paired to C0A8010A"));
    QCOMPARE(list->cellAtRow(0)->connectionImage(), QStringLiteral("connectedChain"));
}

QTEST_MAIN(PickAnnouncedDeviceTest)
#include "tst_pickannounceddevice.moc"

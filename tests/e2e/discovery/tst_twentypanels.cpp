#include "Doubles.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "discovery/AddByAddressView.h"
#include "discovery/AvahiDiscovery.h"
#include "discovery/DeviceRow.h"
#include "toolkit/Popover.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

// A building full of displays: twenty panels announced through a real avahi-daemon, and one
// more with a long name, listed by name with numbers as numbers, six rows and more in view with
// a scroll bar, Home and End across all of them, the long name cut with its tool tip, an empty
// list that says so, and a hint that goes with the display it names.
class TwentyPanelsTest : public QObject {
    Q_OBJECT
private slots:
    void aListForTwentyDisplays();

private:
    // Runs the harness; its first output line (a handle for publish), or nothing.
    std::optional<QString> harness(const QStringList& arguments)
    {
        QProcess p;
        p.start(qEnvironmentVariable("PELLORA_NETNS_TOOL"), arguments);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(p.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    }
};

void TwentyPanelsTest::aListForTwentyDisplays()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("PELLORA_NETNS_TOOL"),
             "run this test through tests/harness/netns-avahi run");
    AppDoubles doubles;
    AppServices services = doubles.services();
    services.makeServiceBrowser = [] {
        return std::make_unique<AvahiDiscovery>();
    };
    std::unique_ptr<Dashboard> dashboard(makeDashboard(services));
    dashboard->resize(1000, 700);
    dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(dashboard.get()));
    dashboard->showDevicesList();
    DeviceListPanel* list = dashboard->deviceListPanel();
    DeviceTable* table = list->devicesTableView();
    QVERIFY(QTest::qWaitForWindowExposed(Popover::of(list)));
    QVERIFY(list->emptyListView()->isVisible());

    QProcess flood;
    flood.start(qEnvironmentVariable("PELLORA_NETNS_TOOL"),
                {"exec", "device", PELLORA_FLOOD_ANNOUNCER, "20", "Quillet|Room ", "C0000201"});
    QVERIFY(flood.waitForStarted(10000));
    auto withdraw = qScopeGuard([&] {
        flood.terminate();
        flood.waitForFinished(30000);
    });
    const QString longName = QStringLiteral("Room 204 Science Laboratory, North Wing");
    const auto longPanel = harness({"publish", "Quillet|" + longName + "|C0000240"});
    QVERIFY(longPanel);
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 21, 60000);
    QVERIFY(!list->emptyListView()->isVisible());

    // By name, numbers as numbers, whatever order they came in.
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QStringLiteral("Room %1").arg(i);
    expected << longName;
    QCOMPARE(list->pelloraDeviceNames(), expected);
    for (int row = 0; row < table->rowCount(); ++row)
        QCOMPARE(list->cellAtRow(row)->deviceNameLabel()->text(), expected[row]);

    // Six rows at least in view, the rest a scroll away.
    QTest::qWait(50);
    const int rowsInView = table->viewport()->height() / table->uniformRowHeight();
    QVERIFY2(rowsInView >= 6, qPrintable(QString::number(rowsInView)));
    QVERIFY(table->verticalScrollBar()->isVisible());
    table->setFocus();
    QTest::keyClick(table, Qt::Key_End);
    QCOMPARE(table->currentRow(), 20);
    QVERIFY(table->viewport()->rect().contains(table->visualRect(table->currentIndex())));
    QTest::keyClick(table, Qt::Key_Home);
    QCOMPARE(table->currentRow(), 0);
    QTest::keyClick(table, Qt::Key_PageDown);
    QVERIFY2(table->currentRow() >= rowsInView - 1,
             qPrintable(QString::number(table->currentRow())));

    // The long name, cut, whole in its tool tip and in what is read out.
    table->scrollToBottom();
    QTest::qWait(50);
    ElidingLabel* name = list->cellAtRow(20)->deviceNameLabel();
    QVERIFY(name->isElided());
    QVERIFY(name->shownText().endsWith(u'\u2026'));
    QCOMPARE(name->toolTip(), longName);
    QVERIFY(list->cellAtRow(20)->accessibleCellDescription().startsWith(longName));

    // A display on the device side's own address: "listed already" until it goes.
    const auto lab = harness({"publish", "Quillet|Lab|0A4D0002"});
    QVERIFY(lab);
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 22, 30000);
    AddByAddressView* byAddress = list->addByAddressView();
    byAddress->openButton()->click();
    QTest::keyClicks(byAddress->addressField(), "10.77.0.2");
    QTest::keyClick(byAddress->addressField(), Qt::Key_Return);
    QCOMPARE(byAddress->problemLabel()->text(), QStringLiteral("10.77.0.2 is listed already"));
    QVERIFY(byAddress->problemLabel()->isVisible());
    QVERIFY(harness({"unpublish", *lab}));
    QTRY_VERIFY_WITH_TIMEOUT(!byAddress->problemLabel()->isVisible(), 30000);
    QCOMPARE(table->rowCount(), 21);

    // All gone: the list says so again.
    QVERIFY(harness({"unpublish", *longPanel}));
    withdraw.dismiss();
    flood.terminate();
    QVERIFY(flood.waitForFinished(30000));
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 0, 60000);
    QVERIFY(list->emptyListView()->isVisible());
}

QTEST_MAIN(TwentyPanelsTest)
#include "tst_twentypanels.moc"

#include "DiscoveryTestSupport.h"
#include "discovery/AddByAddressView.h"
#include "discovery/DeviceListPanel.h"
#include "discovery/DeviceRow.h"

#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

// The device list: discovery's lists fed by a scripted browser, and the panel driven by real
// clicks through the window.
class DevicesListTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void discoveryStartsOnLoad();
    void discoveryLists_data();
    void discoveryLists();
    void unavailableDiscoveryIsExplained();
    void batchReloadsOnceAtItsEnd();

    void emptyListIgnoresClicks();
    void pickFirstRow();
    void pickSameRowAgain();
    void pickAnotherRow();
    void disconnect();
    void clickBesideRowsKeepsPick();
    void reopenKeepsState();
    void pickSurvivesNewDevices();
    void removedPickedDeviceSendsNothing();
    void pickStaysOnItsDeviceAsRowsGo();
    void addByAddress_data();
    void addByAddress();
    void addByAddressThroughTheField();
    void secondLabelShowsIdentifier();
    void deviceTextIsPlain_data();
    void deviceTextIsPlain();
    void rowsAreSixtyHighAndNeverHighlighted();
    void sortedByNameAsTheLanguageSorts_data();
    void sortedByNameAsTheLanguageSorts();
    void aBigBatchSortsAsSingleArrivalsDo();
    void aFloodIsListedASliceAtATimeInOrder();
    void aLongListShowsTheRowsScrolledIntoView();
    void keysMoveAcrossTheWholeList_data();
    void keysMoveAcrossTheWholeList();
    void emptyListSaysSo();
    void listedAlreadyHintGoesWithItsDisplay();

private:
    void show();
    void clickRow(int row);
    void clickBesideRows();
    void clickAt(QWidget* widget, QPoint point);
    QString imageAt(int row) const;
    void announceTwo();

    ScriptedServiceBrowser* m_browser = nullptr;
    std::unique_ptr<DeviceListPanel> m_controller;
    PanelRecorder m_reports;
    std::unique_ptr<DiscoveryLog> m_log;
};

static const QString kRoom12 = QStringLiteral("Quillet|Room 12|C0A8010A");
static const QString kStudio = QStringLiteral("Orvanta-Pro|Studio|0A000005");

// Announces each name under identifiers 0A000101, 0A000102, ...
static void announceNames(ScriptedServiceBrowser* browser, const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i)
        browser->announce(
            QStringLiteral("Quillet|%1|0A0001%2")
                .arg(names[i], QStringLiteral("%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper()));
}

void DevicesListTest::init()
{
    m_log = std::make_unique<DiscoveryLog>();
    auto browser = std::make_unique<ScriptedServiceBrowser>();
    m_browser = browser.get();
    m_controller = std::make_unique<DeviceListPanel>(std::move(browser));
    // This computer's own address, whatever the machine running the test has.
    m_controller->setOwnAddresses([] { return QList<quint32>{0x0A4D0001}; });
    m_reports.listenTo(*m_controller);
}

void DevicesListTest::cleanup()
{
    m_controller.reset();
    m_log.reset();
}

void DevicesListTest::show()
{
    m_controller->resize(320, 420);
    m_controller->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_controller.get()));
}

void DevicesListTest::clickAt(QWidget* widget, QPoint point)
{
    // Through the window, so the click lands on whatever child is there, as a user's would.
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, point));
    QCoreApplication::processEvents();
}

void DevicesListTest::clickRow(int row)
{
    DeviceTable* table = m_controller->devicesTableView();
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    QVERIFY(rect.isValid());
    clickAt(table->viewport(), rect.center());
}

void DevicesListTest::clickBesideRows()
{
    DeviceTable* table = m_controller->devicesTableView();
    const int belowRows = table->rowCount() * table->uniformRowHeight() + 10;
    QVERIFY(belowRows < table->viewport()->height());
    clickAt(table->viewport(), QPoint(table->viewport()->width() / 2, belowRows));
}

QString DevicesListTest::imageAt(int row) const
{
    DeviceRow* cell = m_controller->cellAtRow(row);
    return cell ? cell->connectionImage() : QStringLiteral("<no cell>");
}

void DevicesListTest::announceTwo()
{
    m_browser->announce(kRoom12);
    m_browser->announce(kStudio);
    QCOMPARE(m_controller->devicesTableView()->rowCount(), 2);
}

void DevicesListTest::discoveryStartsOnLoad()
{
    QCOMPARE(m_browser->searches.size(), 1);
    QCOMPARE(m_browser->searches[0].type, QStringLiteral("_airplay._tcp"));
    QCOMPARE(m_browser->searches[0].domain, QStringLiteral("local."));

    // A found service is kept and resolved with a 20 s limit; nothing is listed before that.
    const NetService service = m_browser->find(kRoom12);
    QCOMPARE(m_controller->services(), QList<NetService>{service});
    QCOMPARE(m_browser->resolutions.size(), 1);
    QCOMPARE(m_browser->resolutions[0].service, service);
    QCOMPARE(m_browser->resolutions[0].timeout, std::chrono::milliseconds(20000));
    QCOMPARE(m_controller->pelloraDeviceIPs().size(), 0);
}

// Steps: "+name" found and resolved, "?name" found only, "=name" resolved only, "-name" removed.
// Devices: "name;identifier;address", in list order (by name).
void DevicesListTest::discoveryLists_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("services");

    const auto resolvedLine = [](const QString& name) {
        return QStringLiteral("Resolved address for service ") + name;
    };
    const auto deviceLine = [](const QString& name, const QString& hex) {
        return QStringLiteral("Resolved address for service %1 : %2").arg(name, hex);
    };
    const QString room12Line1 = resolvedLine(kRoom12);
    const QString room12Line2 = deviceLine("Room 12", "C0A8010A");

    QTest::newRow("listed") << QStringList{"+" + kRoom12}
                            << QStringList{"Room 12;C0A8010A;192.168.1.10"}
                            << QStringList{room12Line1, room12Line2} << QStringList{kRoom12};
    QTest::newRow("resolved again")
        << QStringList{"+" + kRoom12, "=" + kRoom12} << QStringList{"Room 12;C0A8010A;192.168.1.10"}
        << QStringList{room12Line1, room12Line2, room12Line1, room12Line2} << QStringList{kRoom12};
    QTest::newRow("same device, second service")
        << QStringList{"+" + kRoom12, "+Quillet|Room 12 (2)|C0A8010A"}
        << QStringList{"Room 12;C0A8010A;192.168.1.10"}
        << QStringList{room12Line1, room12Line2, resolvedLine("Quillet|Room 12 (2)|C0A8010A"),
                       deviceLine("Room 12 (2)", "C0A8010A")}
        << QStringList{kRoom12, "Quillet|Room 12 (2)|C0A8010A"};
    QTest::newRow("lower-case duplicate keeps the first")
        << QStringList{"+Quillet|B|C0A8010A", "+quillet|A|c0a8010a"}
        << QStringList{"B;C0A8010A;192.168.1.10"}
        << QStringList{resolvedLine("Quillet|B|C0A8010A"), deviceLine("B", "C0A8010A"),
                       resolvedLine("quillet|A|c0a8010a"), deviceLine("A", "c0a8010a")}
        << QStringList{"Quillet|B|C0A8010A", "quillet|A|c0a8010a"};
    QTest::newRow("Orvanta listed")
        << QStringList{"+" + kStudio} << QStringList{"Studio;0A000005;10.0.0.5"}
        << QStringList{resolvedLine(kStudio), deviceLine("Studio", "0A000005")}
        << QStringList{kStudio};
    QTest::newRow("Orvanta removed")
        << QStringList{"+" + kStudio, "-" + kStudio} << QStringList{}
        << QStringList{resolvedLine(kStudio), deviceLine("Studio", "0A000005")} << QStringList{};
    QTest::newRow("upper-case family listed")
        << QStringList{"+QUILLET|Hall|0A000006"} << QStringList{"Hall;0A000006;10.0.0.6"}
        << QStringList{resolvedLine("QUILLET|Hall|0A000006"), deviceLine("Hall", "0A000006")}
        << QStringList{"QUILLET|Hall|0A000006"};
    QTest::newRow("upper-case family removed")
        << QStringList{"+QUILLET|Hall|0A000006", "-QUILLET|Hall|0A000006"} << QStringList{}
        << QStringList{resolvedLine("QUILLET|Hall|0A000006"), deviceLine("Hall", "0A000006")}
        << QStringList{};
    QTest::newRow("two fields ignored")
        << QStringList{"+" + kRoom12, "+Quillet|Hall", "-Quillet|Hall"}
        << QStringList{"Room 12;C0A8010A;192.168.1.10"}
        << QStringList{room12Line1, room12Line2, resolvedLine("Quillet|Hall")}
        << QStringList{kRoom12};
    QTest::newRow("one field ignored")
        << QStringList{"+" + kRoom12, "+Quillet", "-Quillet"}
        << QStringList{"Room 12;C0A8010A;192.168.1.10"}
        << QStringList{room12Line1, room12Line2, resolvedLine("Quillet")} << QStringList{kRoom12};
    QTest::newRow("foreign family ignored")
        << QStringList{"+Other|Name|C0A80101"} << QStringList{}
        << QStringList{resolvedLine("Other|Name|C0A80101")} << QStringList{"Other|Name|C0A80101"};
    QTest::newRow("family as a substring")
        << QStringList{"+quillet-4k|A|0A000001", "+MyORVANTA|B|0A000002"}
        << QStringList{"A;0A000001;10.0.0.1", "B;0A000002;10.0.0.2"}
        << QStringList{resolvedLine("quillet-4k|A|0A000001"), deviceLine("A", "0A000001"),
                       resolvedLine("MyORVANTA|B|0A000002"), deviceLine("B", "0A000002")}
        << QStringList{"quillet-4k|A|0A000001", "MyORVANTA|B|0A000002"};
    QTest::newRow("longer identifier stored whole")
        << QStringList{"+Quillet|Room 12|C0A8010A99"}
        << QStringList{"Room 12;C0A8010A99;192.168.1.10"}
        << QStringList{resolvedLine("Quillet|Room 12|C0A8010A99"),
                       deviceLine("Room 12", "C0A8010A99")}
        << QStringList{"Quillet|Room 12|C0A8010A99"};
    QTest::newRow("fields past the third ignored")
        << QStringList{"+Quillet|Room|0A000001|extra|more"} << QStringList{"Room;0A000001;10.0.0.1"}
        << QStringList{resolvedLine("Quillet|Room|0A000001|extra|more"),
                       deviceLine("Room", "0A000001")}
        << QStringList{"Quillet|Room|0A000001|extra|more"};
    QTest::newRow("same display name twice, one removed")
        << QStringList{"+Quillet|Room|C0A8010A", "+Quillet|Room|C0A8010B", "-Quillet|Room|C0A8010A"}
        << QStringList{"Room;C0A8010B;192.168.1.11"}
        << QStringList{resolvedLine("Quillet|Room|C0A8010A"), deviceLine("Room", "C0A8010A"),
                       resolvedLine("Quillet|Room|C0A8010B"), deviceLine("Room", "C0A8010B")}
        << QStringList{"Quillet|Room|C0A8010B"};
    QTest::newRow("removal keeps the lists in step")
        << QStringList{"+Quillet|A|0A000001", "+Quillet|B|0A000002", "+Quillet|C|0A000003",
                       "-Quillet|B|0A000002"}
        << QStringList{"A;0A000001;10.0.0.1", "C;0A000003;10.0.0.3"}
        << QStringList{resolvedLine("Quillet|A|0A000001"), deviceLine("A", "0A000001"),
                       resolvedLine("Quillet|B|0A000002"), deviceLine("B", "0A000002"),
                       resolvedLine("Quillet|C|0A000003"), deviceLine("C", "0A000003")}
        << QStringList{"Quillet|A|0A000001", "Quillet|C|0A000003"};
    QTest::newRow("removal of a service never resolved")
        << QStringList{"+" + kRoom12, "?Quillet|B|0A000007", "-Quillet|B|0A000007"}
        << QStringList{"Room 12;C0A8010A;192.168.1.10"} << QStringList{room12Line1, room12Line2}
        << QStringList{kRoom12};
    QTest::newRow("removal of an address not listed")
        << QStringList{"+" + kRoom12, "-Quillet|Z|0A000009"}
        << QStringList{"Room 12;C0A8010A;192.168.1.10"} << QStringList{room12Line1, room12Line2}
        << QStringList{kRoom12};
    QTest::newRow("removal compares the identifier exactly")
        << QStringList{"+" + kRoom12, "-Quillet|Room 12|c0a8010a"}
        << QStringList{"Room 12;C0A8010A;192.168.1.10"} << QStringList{room12Line1, room12Line2}
        << QStringList{kRoom12};
    QTest::newRow("identifier shorter than 8 not listed")
        << QStringList{"+Quillet|Short|C0A801", "-Quillet|Short|C0A801"} << QStringList{}
        << QStringList{resolvedLine("Quillet|Short|C0A801"), deviceLine("Short", "C0A801")}
        << QStringList{};
    QTest::newRow("empty identifier not listed")
        << QStringList{"+Quillet|Empty|"} << QStringList{}
        << QStringList{resolvedLine("Quillet|Empty|"), deviceLine("Empty", "")}
        << QStringList{"Quillet|Empty|"};
    // A removal takes out only what the removed service added.
    QTest::newRow("removal of a copy keeps the first announcer's row")
        << QStringList{"+" + kRoom12, "+quillet|shadow|C0A8010A", "-quillet|shadow|C0A8010A"}
        << QStringList{"Room 12;C0A8010A;192.168.1.10"}
        << QStringList{room12Line1, room12Line2, resolvedLine("quillet|shadow|C0A8010A"),
                       deviceLine("shadow", "C0A8010A")}
        << QStringList{kRoom12};
    QTest::newRow("removal of a same-address copy keeps the row")
        << QStringList{"+" + kRoom12, "+Quillet|shadow|c0a8010a", "-Quillet|shadow|c0a8010a"}
        << QStringList{"Room 12;C0A8010A;192.168.1.10"}
        << QStringList{room12Line1, room12Line2, resolvedLine("Quillet|shadow|c0a8010a"),
                       deviceLine("shadow", "c0a8010a")}
        << QStringList{kRoom12};
    QTest::newRow("first announcer gone, the second still announcing takes its place")
        << QStringList{"+" + kRoom12, "+Quillet|Room 12 (2)|C0A8010A", "+" + kStudio, "-" + kRoom12}
        << QStringList{"Room 12 (2);C0A8010A;192.168.1.10", "Studio;0A000005;10.0.0.5"}
        << QStringList{room12Line1,
                       room12Line2,
                       resolvedLine("Quillet|Room 12 (2)|C0A8010A"),
                       deviceLine("Room 12 (2)", "C0A8010A"),
                       resolvedLine(kStudio),
                       deviceLine("Studio", "0A000005")}
        << QStringList{"Quillet|Room 12 (2)|C0A8010A", kStudio};
    QTest::newRow("a copy that left first is not brought back")
        << QStringList{"+" + kRoom12, "+Quillet|copy|C0A8010A", "-Quillet|copy|C0A8010A",
                       "-" + kRoom12}
        << QStringList{}
        << QStringList{room12Line1, room12Line2, resolvedLine("Quillet|copy|C0A8010A"),
                       deviceLine("copy", "C0A8010A")}
        << QStringList{};
    // Addresses that are no device's: one more log line, no row.
    const auto refused = [&](const char* hex, const char* address, const char* what) {
        const QString service = QStringLiteral("Quillet|X|%1").arg(QLatin1String(hex));
        QTest::newRow(qPrintable(QStringLiteral("%1 not listed (%2)").arg(hex, what)))
            << QStringList{"+" + service} << QStringList{}
            << QStringList{resolvedLine(service), deviceLine("X", hex),
                           QStringLiteral("Not listing service %1: %2 is %3, not a device's")
                               .arg(service, address, what)}
            << QStringList{service};
    };
    refused("00000000", "0.0.0.0", "an unspecified address");
    refused("00FFFFFF", "0.255.255.255", "an unspecified address");
    refused("7F000001", "127.0.0.1", "a loopback address");
    refused("7FFFFFFE", "127.255.255.254", "a loopback address");
    refused("E00000FB", "224.0.0.251", "a multicast address");
    refused("EFFFFFFF", "239.255.255.255", "a multicast address");
    refused("F0000001", "240.0.0.1", "a reserved address");
    refused("FFFFFFFF", "255.255.255.255", "the broadcast address");
    refused("0A4D0001", "10.77.0.1", "this computer's own address");
    QTest::newRow("routed unicast listed")
        << QStringList{"+Quillet|Far|08080808", "+Quillet|Edge|DFFFFFFF", "+Quillet|Low|01000000"}
        << QStringList{"Edge;DFFFFFFF;223.255.255.255", "Far;08080808;8.8.8.8",
                       "Low;01000000;1.0.0.0"}
        << QStringList{resolvedLine("Quillet|Far|08080808"),  deviceLine("Far", "08080808"),
                       resolvedLine("Quillet|Edge|DFFFFFFF"), deviceLine("Edge", "DFFFFFFF"),
                       resolvedLine("Quillet|Low|01000000"),  deviceLine("Low", "01000000")}
        << QStringList{"Quillet|Far|08080808", "Quillet|Edge|DFFFFFFF", "Quillet|Low|01000000"};
    QTest::newRow("signed piece is no address")
        << QStringList{"+Quillet|Neg|C0A8-10A"} << QStringList{}
        << QStringList{resolvedLine("Quillet|Neg|C0A8-10A"), deviceLine("Neg", "C0A8-10A")}
        << QStringList{"Quillet|Neg|C0A8-10A"};
}

void DevicesListTest::discoveryLists()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, devices);
    QFETCH(QStringList, log);
    QFETCH(QStringList, services);

    for (const QString& step : steps) {
        const QString name = step.mid(1);
        switch (step.at(0).unicode()) {
        case '+':
            m_browser->announce(name);
            break;
        case '?':
            m_browser->find(name);
            break;
        case '=':
            m_browser->resolve(name);
            break;
        case '-':
            m_browser->remove(name);
            break;
        default:
            QFAIL(qPrintable("bad step " + step));
        }
    }

    QStringList listed;
    const qsizetype count = m_controller->pelloraDeviceIPs().size();
    QCOMPARE(m_controller->pelloraDeviceNames().size(), count);
    QCOMPARE(m_controller->pelloraDeviceHex().size(), count);
    for (qsizetype i = 0; i < count; ++i)
        listed.append(QStringList{m_controller->pelloraDeviceNames()[i],
                                  m_controller->pelloraDeviceHex()[i],
                                  m_controller->pelloraDeviceIPs()[i]}
                          .join(';'));
    QCOMPARE(listed, devices);
    QCOMPARE(m_log->lines(), log);

    QStringList serviceNames;
    for (const NetService& service : m_controller->services())
        serviceNames.append(service.name);
    QCOMPARE(serviceNames, services);

    // The table shows exactly the lists.
    DeviceTable* table = m_controller->devicesTableView();
    QCOMPARE(table->rowCount(), int(count));
    for (int row = 0; row < int(count); ++row) {
        DeviceRow* cell = m_controller->cellAtRow(row);
        QVERIFY(cell);
        QCOMPARE(cell->deviceNameLabel()->text(), m_controller->pelloraDeviceNames()[row]);
        QCOMPARE(cell->deviceIPLabel()->text(), m_controller->pelloraDeviceHex()[row]);
    }
}

void DevicesListTest::unavailableDiscoveryIsExplained()
{
    QLabel* sub = m_controller->headerSubLabel();
    const QString normal = sub->text();
    QVERIFY(!normal.isEmpty());
    m_browser->setAvailable(false);
    QVERIFY2(sub->text().contains("unavailable") && sub->text().contains("avahi-daemon"),
             qPrintable(sub->text()));
    // And how to start it on this system.
    QVERIFY2(sub->text().contains("sudo systemctl enable --now avahi-daemon"),
             qPrintable(sub->text()));
    m_browser->setAvailable(true);
    QCOMPARE(sub->text(), normal);
}

// A burst of reports changes the table only when the burst ends; a row that goes leaves at
// once, so the rows never name the wrong devices meanwhile.
void DevicesListTest::batchReloadsOnceAtItsEnd()
{
    m_browser->announce(kRoom12);
    DeviceTable* table = m_controller->devicesTableView();
    int inserts = 0;
    connect(table->model(), &QAbstractItemModel::rowsInserted, this, [&] { ++inserts; });

    m_browser->beginBatch();
    m_browser->announce(kStudio);
    m_browser->announce("Quillet|Hall|0A000006");
    m_browser->remove(kRoom12);
    QCOMPARE(m_controller->pelloraDeviceHex(), QStringList{});
    QCOMPARE(table->rowCount(), 0);
    QCOMPARE(inserts, 0);
    m_browser->endBatch();
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(m_controller->pelloraDeviceHex(), (QStringList{"0A000006", "0A000005"}));
    QCOMPARE(m_controller->cellAtRow(0)->deviceNameLabel()->text(), QStringLiteral("Hall"));
    QCOMPARE(m_controller->cellAtRow(1)->deviceNameLabel()->text(), QStringLiteral("Studio"));

    // After the batch, a report reloads at once again.
    const int before = inserts;
    m_browser->announce("Quillet|C|0A000003");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(inserts, before + 1);
}

void DevicesListTest::emptyListIgnoresClicks()
{
    show();
    QCOMPARE(m_controller->devicesTableView()->rowCount(), 0);
    QCOMPARE(m_controller->disconnectButtonHeightConstraint(), 0);
    QVERIFY(!m_controller->disconnectButton()->isVisibleTo(m_controller.get()));
    clickBesideRows();
    QCOMPARE(m_reports.picks.size(), 0);
    QCOMPARE(m_reports.disconnects, 0);
    QCOMPARE(m_controller->selectedRow(), -1);
    QCOMPARE(m_controller->selectedColumn(), -1);
    QCOMPARE(m_controller->selectedPelloraDeviceIP(), std::nullopt);
}

void DevicesListTest::pickFirstRow()
{
    announceTwo();
    show();
    m_log->clear();
    clickRow(0);
    QCOMPARE(imageAt(0), QStringLiteral("connectedChain"));
    QCOMPARE(imageAt(1), QStringLiteral("radioIcon"));
    QCOMPARE(m_controller->disconnectButtonHeightConstraint(), 48);
    QCOMPARE(m_controller->disconnectButton()->height(), 48);
    QVERIFY(m_controller->disconnectButton()->isVisible());
    QCOMPARE(m_reports.picks, (QList<QStringList>{{"192.168.1.10", "C0A8010A", "Room 12"}}));
    QCOMPARE(m_reports.disconnects, 0);
    QCOMPARE(m_log->lines(), QStringList{"192.168.1.10"});
    QCOMPARE(m_controller->selectedRow(), 0);
    QCOMPARE(m_controller->selectedColumn(), 0);
    QCOMPARE(m_controller->selectedPelloraDeviceIP(), std::optional<QString>("192.168.1.10"));
}

void DevicesListTest::pickSameRowAgain()
{
    announceTwo();
    show();
    clickRow(0);
    m_log->clear();
    clickRow(0);
    QCOMPARE(m_reports.picks.size(), 1);
    QCOMPARE(m_log->lines(), QStringList{});
    QCOMPARE(imageAt(0), QStringLiteral("connectedChain"));
}

void DevicesListTest::pickAnotherRow()
{
    announceTwo();
    show();
    clickRow(0);
    clickRow(1);
    QCOMPARE(imageAt(0), QStringLiteral("radioIcon"));
    QCOMPARE(imageAt(1), QStringLiteral("connectedChain"));
    QCOMPARE(m_reports.picks, (QList<QStringList>{{"192.168.1.10", "C0A8010A", "Room 12"},
                                                  {"10.0.0.5", "0A000005", "Studio"}}));
    QCOMPARE(m_reports.disconnects, 0);
    QCOMPARE(m_controller->selectedRow(), 1);
    QCOMPARE(m_controller->disconnectButtonHeightConstraint(), 48);
}

void DevicesListTest::disconnect()
{
    announceTwo();
    show();
    clickRow(1);
    QPushButton* button = m_controller->disconnectButton();
    clickAt(button, button->rect().center());
    QCOMPARE(m_reports.disconnects, 1);
    QCOMPARE(m_reports.picks.size(), 1);
    QCOMPARE(m_controller->disconnectButtonHeightConstraint(), 0);
    QVERIFY(!button->isVisible());
    QCOMPARE(imageAt(1), QStringLiteral("radioIcon"));
    QCOMPARE(m_controller->selectedRow(), -1);
    QCOMPARE(m_controller->selectedColumn(), -1);
    QCOMPARE(m_controller->selectedPelloraDeviceIP(), std::nullopt);

    // The same row can be picked again afterwards.
    clickRow(1);
    QCOMPARE(m_reports.picks.size(), 2);
    QCOMPARE(imageAt(1), QStringLiteral("connectedChain"));
}

void DevicesListTest::clickBesideRowsKeepsPick()
{
    announceTwo();
    show();
    clickRow(0);
    clickBesideRows();
    QCOMPARE(m_controller->devicesTableView()->clickedRow(), -1);
    QCOMPARE(m_reports.picks.size(), 1);
    QCOMPARE(m_reports.disconnects, 0);
    QCOMPARE(m_controller->selectedRow(), 0);
    QCOMPARE(m_controller->selectedPelloraDeviceIP(), std::optional<QString>("192.168.1.10"));
    QCOMPARE(imageAt(0), QStringLiteral("connectedChain"));
    QCOMPARE(m_controller->disconnectButtonHeightConstraint(), 48);
}

void DevicesListTest::reopenKeepsState()
{
    announceTwo();
    show();
    clickRow(1);
    m_controller->hide();
    QCoreApplication::processEvents();
    show();
    QCOMPARE(m_controller->devicesTableView()->rowCount(), 2);
    QCOMPARE(imageAt(1), QStringLiteral("connectedChain"));
    QCOMPARE(m_controller->selectedRow(), 1);
    QCOMPARE(m_controller->disconnectButtonHeightConstraint(), 48);
    QVERIFY(m_controller->disconnectButton()->isVisible());
    QCOMPARE(m_browser->searches.size(), 1); // discovery was not started again
}

void DevicesListTest::pickSurvivesNewDevices()
{
    announceTwo();
    show();
    clickRow(0);
    // Sorted in above the picked row: the mark moves down with its device.
    m_browser->announce("Quillet|Hall|0A000006");
    QCOMPARE(m_controller->devicesTableView()->rowCount(), 3);
    QCOMPARE(m_controller->pelloraDeviceNames(), (QStringList{"Hall", "Room 12", "Studio"}));
    QCOMPARE(imageAt(0), QStringLiteral("radioIcon"));
    QCOMPARE(imageAt(1), QStringLiteral("connectedChain"));
    QCOMPARE(imageAt(2), QStringLiteral("radioIcon"));
    QCOMPARE(m_controller->selectedRow(), 1);
}

void DevicesListTest::removedPickedDeviceSendsNothing()
{
    announceTwo();
    show();
    clickRow(1);
    m_browser->remove(kStudio);
    QCOMPARE(m_controller->devicesTableView()->rowCount(), 1);
    QCOMPARE(m_reports.picks.size(), 1);
    QCOMPARE(m_reports.disconnects, 0);
    // The pick stays (the dashboard is still paired), but no row shows it.
    QCOMPARE(m_controller->selectedRow(), -1);
    QCOMPARE(m_controller->selectedPelloraDeviceIP(), std::optional<QString>("10.0.0.5"));
    QCOMPARE(imageAt(0), QStringLiteral("radioIcon"));
    QCOMPARE(m_controller->disconnectButtonHeightConstraint(), 48);

    // Picking what is left still works; the vanished row has no cell to un-mark.
    clickRow(0);
    QCOMPARE(m_reports.picks.size(), 2);
    QCOMPARE(m_reports.picks.last(), (QStringList{"192.168.1.10", "C0A8010A", "Room 12"}));
    QCOMPARE(imageAt(0), QStringLiteral("connectedChain"));
}

// Rows above the picked one go (among them a hostile copy of another identity): the mark and the
// pick stay on the picked device; when the picked device itself leaves and comes back, its row
// is marked again.
void DevicesListTest::pickStaysOnItsDeviceAsRowsGo()
{
    m_browser->announce("Quillet|A|0A000001");
    m_browser->announce("Quillet|B|0A000002");
    m_browser->announce(kRoom12);
    m_browser->announce("Quillet|C|0A000003");
    show();
    clickRow(3);
    m_browser->remove("Quillet|A|0A000001");
    m_browser->remove("Quillet|B|0A000002");
    QCOMPARE(m_controller->pelloraDeviceHex(), (QStringList{"0A000003", "C0A8010A"}));
    QCOMPARE(m_controller->selectedRow(), 1);
    QCOMPARE(imageAt(0), QStringLiteral("radioIcon"));
    QCOMPARE(imageAt(1), QStringLiteral("connectedChain"));
    // Clicking the picked device's row is still "the picked row": nothing is sent.
    clickRow(1);
    QCOMPARE(m_reports.picks.size(), 1);

    m_browser->remove(kRoom12);
    QCOMPARE(m_controller->selectedRow(), -1);
    QCOMPARE(imageAt(0), QStringLiteral("radioIcon"));
    m_browser->announce(kRoom12);
    QCOMPARE(m_controller->selectedRow(), 1);
    QCOMPARE(imageAt(0), QStringLiteral("radioIcon"));
    QCOMPARE(imageAt(1), QStringLiteral("connectedChain"));
    QCOMPARE(m_reports.picks.size(), 1);
    QCOMPARE(m_reports.disconnects, 0);
}

void DevicesListTest::addByAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // empty: listed
    QTest::newRow("private") << "192.168.1.10"
                             << "";
    QTest::newRow("routed elsewhere") << "8.8.8.8"
                                      << "";
    QTest::newRow("spaces around") << " 10.0.0.7 "
                                   << "";
    QTest::newRow("loopback") << "127.0.0.1"
                              << "127.0.0.1 is a loopback address, not a device's";
    QTest::newRow("unspecified") << "0.0.0.0"
                                 << "0.0.0.0 is an unspecified address, not a device's";
    QTest::newRow("multicast") << "224.0.0.251"
                               << "224.0.0.251 is a multicast address, not a device's";
    QTest::newRow("broadcast") << "255.255.255.255"
                               << "255.255.255.255 is the broadcast address, not a device's";
    QTest::newRow("reserved") << "240.0.0.1"
                              << "240.0.0.1 is a reserved address, not a device's";
    QTest::newRow("own") << "10.77.0.1"
                         << "10.77.0.1 is this computer's own address, not a device's";
    for (const char* bad : {"", "10.0.0", "10.0.0.1.2", "10.0.0.256", "010.0.0.1", "10.0.0.x",
                            "0x0a.0.0.1", "10..0.1", "::1", "host.local"})
        QTest::newRow(qPrintable(QStringLiteral("not an address: '%1'").arg(bad)))
            << bad << "Not an IPv4 address such as 192.168.1.10";
}

void DevicesListTest::addByAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, problem);
    show();
    m_browser->announce(kStudio);
    clickRow(0);
    const auto result = m_controller->addDeviceByAddress(text);
    if (!problem.isEmpty()) {
        QCOMPARE(result, std::optional<QString>(problem));
        QCOMPARE(m_controller->pelloraDeviceHex(), QStringList{"0A000005"});
        return;
    }
    QCOMPARE(result, std::nullopt);
    const QString address = text.trimmed();
    const QStringList parts = address.split('.');
    QString hex;
    for (const QString& part : parts)
        hex += QStringLiteral("%1").arg(part.toInt(), 2, 16, QLatin1Char('0')).toUpper();
    // Named by its address, it sorts before the named display.
    QCOMPARE(m_controller->pelloraDeviceIPs(), (QStringList{address, "10.0.0.5"}));
    QCOMPARE(m_controller->pelloraDeviceNames(), (QStringList{address, "Studio"}));
    QCOMPARE(m_controller->pelloraDeviceHex(), (QStringList{hex, "0A000005"}));
    QCOMPARE(imageAt(1), QStringLiteral("connectedChain"));
    // Listed once; a found device of the same identity adds no second row.
    QCOMPARE(m_controller->addDeviceByAddress(address),
             std::optional<QString>(address + " is listed already"));
    m_browser->announce("Quillet|Same|" + hex);
    QCOMPARE(m_controller->pelloraDeviceIPs().size(), 2);
    // Picked like a found device.
    clickRow(0);
    QCOMPARE(m_reports.picks.last(), (QStringList{address, hex, address}));
}

void DevicesListTest::addByAddressThroughTheField()
{
    show();
    AddByAddressView* view = m_controller->addByAddressView();
    QVERIFY(view);
    QCOMPARE(view->openButton()->accessibleName(), QStringLiteral("Add by address"));
    QVERIFY(!view->addressField()->isVisible());
    clickAt(view->openButton(), view->openButton()->rect().center());
    QVERIFY(view->addressField()->isVisible());
    QVERIFY(!view->addressField()->accessibleName().isEmpty());
    QVERIFY(!view->addButton()->accessibleName().isEmpty());

    QTest::keyClicks(view->addressField(), "127.0.0.1");
    QTest::keyClick(view->addressField(), Qt::Key_Return);
    QVERIFY(view->problemLabel()->isVisible());
    QCOMPARE(view->problemLabel()->text(),
             QStringLiteral("127.0.0.1 is a loopback address, not a device's"));
    QCOMPARE(view->problemLabel()->accessibleName(), view->problemLabel()->text());
    QCOMPARE(m_controller->devicesTableView()->rowCount(), 0);

    view->addressField()->selectAll();
    QTest::keyClicks(view->addressField(), "192.168.1.10");
    QVERIFY(!view->problemLabel()->isVisible());
    clickAt(view->addButton(), view->addButton()->rect().center());
    QVERIFY(!view->addressField()->isVisible());
    QCOMPARE(m_controller->devicesTableView()->rowCount(), 1);
    QCOMPARE(m_controller->cellAtRow(0)->deviceNameLabel()->text(), QStringLiteral("192.168.1.10"));
    QCOMPARE(m_controller->cellAtRow(0)->deviceIPLabel()->text(), QStringLiteral("C0A8010A"));
    clickRow(0);
    QCOMPARE(m_reports.picks, (QList<QStringList>{{"192.168.1.10", "C0A8010A", "192.168.1.10"}}));
}

void DevicesListTest::secondLabelShowsIdentifier()
{
    m_browser->announce(kRoom12);
    DeviceRow* cell = m_controller->cellAtRow(0);
    QVERIFY(cell);
    QCOMPARE(cell->deviceNameLabel()->text(), QStringLiteral("Room 12"));
    QCOMPARE(cell->deviceIPLabel()->text(), QStringLiteral("C0A8010A"));
}

void DevicesListTest::deviceTextIsPlain_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("image") << "<img src=x>";
    QTest::newRow("bold") << "<b>bold</b>";
    QTest::newRow("entity") << "&lt;&amp;";
}

void DevicesListTest::deviceTextIsPlain()
{
    QFETCH(QString, name);
    m_browser->announce("Quillet|" + name + "|0A000001");
    m_browser->announce("Quillet|Hall|" + QStringLiteral("0A000002<b>x</b>"));
    for (int row = 0; row < 2; ++row) {
        DeviceRow* cell = m_controller->cellAtRow(row);
        QVERIFY(cell);
        for (QLabel* label : {static_cast<QLabel*>(cell->deviceNameLabel()), cell->deviceIPLabel()})
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(m_controller->cellAtRow(0)->deviceNameLabel()->text(), name);
    QCOMPARE(m_controller->cellAtRow(1)->deviceIPLabel()->text(),
             QStringLiteral("0A000002<b>x</b>"));
}

void DevicesListTest::rowsAreSixtyHighAndNeverHighlighted()
{
    announceTwo();
    show();
    DeviceTable* table = m_controller->devicesTableView();
    QCOMPARE(table->rowHeight(0), 60);
    QCOMPARE(table->rowHeight(1), 60);
    QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    clickRow(0);
    QVERIFY(table->selectionModel()->selectedIndexes().isEmpty());
}

// Whatever order they are announced in, rows go by name: numbers as numbers, letter case and
// accents as the user's language has them; equal names by identifier.
void DevicesListTest::sortedByNameAsTheLanguageSorts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("announced");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("numbers") << "en_GB" << QStringList{"Room 10", "Room 9", "Room 204", "Room 21"}
                             << QStringList{"Room 9", "Room 10", "Room 21", "Room 204"};
    QTest::newRow("numbers, LANG=C") << "C" << QStringList{"Room 10", "Room 9", "room 11"}
                                     << QStringList{"Room 9", "Room 10", "room 11"};
    QTest::newRow("letter case") << "en_GB" << QStringList{"lobby", "Hall", "Annex", "aula"}
                                 << QStringList{"Annex", "aula", "Hall", "lobby"};
    QTest::newRow("accents (French)")
        << "fr_FR" << QStringList{"\u00c9tude", "Ecole", "Fin", "Atelier"}
        << QStringList{"Atelier", "Ecole", "\u00c9tude", "Fin"};
    QTest::newRow("\u00e4 after z (Swedish)") << "sv_SE" << QStringList{"\u00c4lv", "Zon", "Alm"}
                                              << QStringList{"Alm", "Zon", "\u00c4lv"};
    QTest::newRow("same names") << "en_GB" << QStringList{"Panel", "Panel", "Board"}
                                << QStringList{"Board", "Panel", "Panel"};
}

void DevicesListTest::sortedByNameAsTheLanguageSorts()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, announced);
    QFETCH(QStringList, listed);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    announceNames(m_browser, announced);
    QLocale::setDefault(before);
    QCOMPARE(m_controller->pelloraDeviceNames(), listed);
    for (int row = 0; row < listed.size(); ++row)
        QCOMPARE(m_controller->cellAtRow(row)->deviceNameLabel()->text(), listed[row]);
    // Equal names: the lower identifier first.
    if (QTest::currentDataTag() == QByteArray("same names"))
        QCOMPARE(m_controller->pelloraDeviceHex().mid(1), (QStringList{"0A000101", "0A000102"}));
}

// A batch of many (merged in at once) lands in the same order as one by one, among the rows
// there, and the picked display keeps its mark.
void DevicesListTest::aBigBatchSortsAsSingleArrivalsDo()
{
    m_browser->announce("Quillet|Room 20|0A000214");
    m_browser->announce("Quillet|Room 3|0A000203");
    m_controller->pickDevice(QStringLiteral("0A000214"));
    m_browser->beginBatch();
    for (const int i : {17, 5, 40, 1, 33, 12, 28, 9, 2, 36, 21, 14, 7, 30, 25, 11, 38, 4, 19, 26})
        m_browser->announce(
            QStringLiteral("Quillet|Room %1|0A0002%2").arg(i).arg(i, 2, 16, QLatin1Char('0')));
    m_browser->endBatch();
    QStringList expected;
    for (const int i :
         {1, 2, 3, 4, 5, 7, 9, 11, 12, 14, 17, 19, 20, 21, 25, 26, 28, 30, 33, 36, 38, 40})
        expected << QStringLiteral("Room %1").arg(i);
    QCOMPARE(m_controller->pelloraDeviceNames(), expected);
    const int picked = int(expected.indexOf(QStringLiteral("Room 20")));
    QCOMPARE(m_controller->selectedRow(), picked);
    for (int row = 0; row < expected.size(); ++row) {
        QCOMPARE(m_controller->cellAtRow(row)->deviceNameLabel()->text(), expected[row]);
        QCOMPARE(m_controller->cellAtRow(row)->deviceIPLabel()->text(),
                 m_controller->pelloraDeviceHex()[row]);
        QCOMPARE(imageAt(row),
                 row == picked ? QStringLiteral("connectedChain") : QStringLiteral("radioIcon"));
    }
}

// A flood's batch of a thousand names: the window gets a turn after every 200 new rows, and
// once all are in, they are in order and the pick is still on its device.
void DevicesListTest::aFloodIsListedASliceAtATimeInOrder()
{
    // Two lines a name would bury the report.
    QLoggingCategory::setFilterRules(QStringLiteral("pellora.discovery.info=false"));
    const auto logAgain = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    show();
    m_browser->announce("Quillet|Room 1500 B|0A0001F4");
    m_controller->pickDevice(QStringLiteral("0A0001F4"));
    m_browser->beginBatch();
    QStringList expected{QStringLiteral("Room 1500 B")};
    for (int i = 0; i < 1000; ++i) {
        // Scattered over the alphabet, so every slice lands among rows already listed.
        const int n = (i * 7919) % 1000 + 1000;
        m_browser->announce(
            QStringLiteral("Quillet|Room %1|0B%2").arg(n).arg(n, 6, 16, QLatin1Char('0')));
        expected << QStringLiteral("Room %1").arg(n);
    }
    m_browser->endBatch();
    DeviceTable* table = m_controller->devicesTableView();
    QCOMPARE(table->rowCount(), 201);
    QTRY_COMPARE(table->rowCount(), 1001);
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const int byNumber = a.section(u' ', 1, 1).toInt() - b.section(u' ', 1, 1).toInt();
        return byNumber != 0 ? byNumber < 0 : a.size() < b.size();
    });
    QCOMPARE(m_controller->pelloraDeviceNames(), expected);
    for (const int row : {0, 1, 500, 1000})
        QCOMPARE(m_controller->cellAtRow(row)->deviceNameLabel()->text(), expected[row]);
    const int picked = int(expected.indexOf(QStringLiteral("Room 1500 B")));
    QCOMPARE(picked, 501);
    QCOMPARE(m_controller->selectedRow(), picked);
    QCOMPARE(imageAt(picked), QStringLiteral("connectedChain"));
    QCOMPARE(imageAt(picked - 1), QStringLiteral("radioIcon"));
}

// Past a few hundred rows only the row widgets in view are shown; scrolling or the keyboard
// brings the others into view, filled and clickable.
void DevicesListTest::aLongListShowsTheRowsScrolledIntoView()
{
    QLoggingCategory::setFilterRules(QStringLiteral("pellora.discovery.info=false"));
    const auto logAgain = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    show();
    m_browser->beginBatch();
    for (int i = 0; i < 400; ++i)
        m_browser->announce(
            QStringLiteral("Quillet|Room %1|0B%2").arg(i + 100).arg(i, 6, 16, QLatin1Char('0')));
    m_browser->endBatch();
    DeviceTable* table = m_controller->devicesTableView();
    QTRY_COMPARE(table->rowCount(), 400);
    QTRY_VERIFY(m_controller->cellAtRow(0)->isVisible());
    QVERIFY(!m_controller->cellAtRow(399)->isVisible());

    table->setFocus();
    QTest::keyClick(table, Qt::Key_End);
    QTRY_VERIFY(m_controller->cellAtRow(399)->isVisible());
    QVERIFY(!m_controller->cellAtRow(0)->isVisible());
    QCOMPARE(m_controller->cellAtRow(399)->deviceNameLabel()->text(), QStringLiteral("Room 499"));
    const QRect last = table->visualRect(table->model()->index(399, 0));
    QVERIFY(table->viewport()->rect().contains(last.center()));
    QCOMPARE(m_controller->cellAtRow(399)->geometry(), last);

    table->verticalScrollBar()->setValue(table->verticalScrollBar()->minimum());
    QTRY_VERIFY(m_controller->cellAtRow(0)->isVisible());
    QVERIFY(!m_controller->cellAtRow(399)->isVisible());
    clickRow(0);
    QCOMPARE(m_controller->selectedRow(), 0);
}

// Twenty displays: six rows at least in view with a scroll bar, and Home, End, Page Up and
// Page Down move the keyboard across all of them.
void DevicesListTest::keysMoveAcrossTheWholeList_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("End") << 3 << int(Qt::Key_End) << 19;
    QTest::newRow("Home") << 12 << int(Qt::Key_Home) << 0;
    QTest::newRow("Page Down") << 0 << int(Qt::Key_PageDown) << -1;
    QTest::newRow("Page Up") << 19 << int(Qt::Key_PageUp) << -1;
    QTest::newRow("Down at the end") << 19 << int(Qt::Key_Down) << 19;
}

void DevicesListTest::keysMoveAcrossTheWholeList()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    QStringList names;
    for (int i = 1; i <= 20; ++i)
        names << QStringLiteral("Room %1").arg(i);
    announceNames(m_browser, names);
    m_controller->resize(320, m_controller->minimumSizeHint().height());
    m_controller->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_controller.get()));
    DeviceTable* table = m_controller->devicesTableView();
    QVERIFY2(table->viewport()->height() >=
                 DeviceListPanel::kMinimumVisibleRows * DeviceListPanel::kRowHeight,
             qPrintable(QString::number(table->viewport()->height())));
    QVERIFY(table->verticalScrollBar()->isVisible());

    table->setFocus();
    table->setCurrentCell(from, 0);
    QTest::keyClick(table, Qt::Key(key));
    const int now = table->currentRow();
    if (to >= 0) {
        QCOMPARE(now, to);
    } else {
        // A page: at least the rows in view less one, in the key's direction.
        const int page = table->viewport()->height() / DeviceListPanel::kRowHeight - 1;
        QVERIFY2(key == Qt::Key_PageDown ? now >= from + page : now <= from - page,
                 qPrintable(QStringLiteral("%1 to %2").arg(from).arg(now)));
    }
    // The current row is scrolled into view.
    QVERIFY(table->viewport()->rect().intersects(table->visualRect(table->currentIndex())));
}

void DevicesListTest::emptyListSaysSo()
{
    show();
    QWidget* empty = m_controller->emptyListView();
    QVERIFY(empty->isVisible());
    auto* title = empty->findChild<QLabel*>(QStringLiteral("emptyListTitle"));
    auto* help = empty->findChild<QLabel*>(QStringLiteral("emptyListHelp"));
    QCOMPARE(title->text(), QStringLiteral("No displays found yet"));
    QVERIFY(help->text().contains(QStringLiteral("Add by address")));
    QVERIFY(title->isVisible() && help->isVisible());
    m_browser->announce(kRoom12);
    QVERIFY(!empty->isVisible());
    m_browser->remove(kRoom12);
    QVERIFY(empty->isVisible());
}

// "… is listed already" is true only while that display is listed; a hint that stays true
// (not an address) stays when displays come and go.
void DevicesListTest::listedAlreadyHintGoesWithItsDisplay()
{
    show();
    m_browser->announce("Quillet|Room 5|0A4D0002");
    AddByAddressView* view = m_controller->addByAddressView();
    clickAt(view->openButton(), view->openButton()->rect().center());
    QTest::keyClicks(view->addressField(), "10.77.0.2");
    QTest::keyClick(view->addressField(), Qt::Key_Return);
    QCOMPARE(view->problemLabel()->text(), QStringLiteral("10.77.0.2 is listed already"));
    QVERIFY(view->problemLabel()->isVisible());
    m_browser->announce(kStudio);
    QVERIFY(view->problemLabel()->isVisible());
    m_browser->remove("Quillet|Room 5|0A4D0002");
    QVERIFY(!view->problemLabel()->isVisible());
    // Now it is added.
    QTest::keyClick(view->addressField(), Qt::Key_Return);
    QVERIFY(m_controller->pelloraDeviceIPs().contains(QStringLiteral("10.77.0.2")));

    clickAt(view->openButton(), view->openButton()->rect().center());
    QTest::keyClicks(view->addressField(), "not an address");
    QTest::keyClick(view->addressField(), Qt::Key_Return);
    QVERIFY(view->problemLabel()->isVisible());
    m_browser->remove(kStudio);
    QVERIFY(view->problemLabel()->isVisible());
}

QTEST_MAIN(DevicesListTest)
#include "tst_deviceslist.moc"

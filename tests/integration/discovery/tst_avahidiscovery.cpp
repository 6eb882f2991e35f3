#include "DiscoveryTestSupport.h"
#include "discovery/AvahiDiscovery.h"
#include "discovery/DeviceListPanel.h"

#include <QLabel>
#include <QProcess>
#include <QTest>

using namespace std::chrono_literals;

// The device list and the Avahi browser against real avahi-daemons: devices are published on
// the harness's device side and seen through the app side's daemon. The cases run in order and
// share one network.
class AvahiDiscoveryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void listsOnlyOurFamilies();
    void sameDeviceAnnouncedTwiceAddsNoRow();
    void oneReportPerServiceAcrossProtocols();
    void endingAPublisherRemovesItsRow();
    void resolutionOutlivesAvahisOwnTimeout();
    void resolutionEndsAtItsLimit();
    void stoppedDaemonIsExplained();
    void restartedDaemonBringsRowsBack();

private:
    QString harness(const QStringList& args);
    int rawReports(const QString& nameFragment);
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // Records a browser's reports as they are delivered.
    struct Recorder {
        QStringList found, removed, resolved;
        void listenTo(ServiceBrowser& browser)
        {
            QObject::connect(&browser, &ServiceBrowser::found, &browser,
                             [this](const NetService& s) { found.append(s.name); });
            QObject::connect(&browser, &ServiceBrowser::removed, &browser,
                             [this](const NetService& s) { removed.append(s.name); });
            QObject::connect(&browser, &ServiceBrowser::resolved, &browser,
                             [this](const NetService& s) { resolved.append(s.name); });
        }
    };

    QString m_tool;
    std::unique_ptr<DiscoveryLog> m_log;
    std::unique_ptr<DeviceListPanel> m_list;
    std::unique_ptr<DeviceListPanel> m_lateList; // made while the daemon is stopped
    QString m_lobby;
};

static const QString kRoom12 = QStringLiteral("Quillet|Room 12|C0A8010A");
static const QString kLobby = QStringLiteral("Orvanta-Pro|Lobby|0A000005");
static const QString kForeign = QStringLiteral("Other|Name|C0A80101");

QString AvahiDiscoveryTest::harness(const QStringList& args)
{
    QProcess process;
    process.start(m_tool, args);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        const QString message =
            QStringLiteral("harness %1 failed: %2")
                .arg(args.join(' '), QString::fromUtf8(process.readAllStandardError()));
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// How many (interface, protocol) reports the app side's daemon has for a service right now.
int AvahiDiscoveryTest::rawReports(const QString& nameFragment)
{
    QProcess browse;
    browse.start(QStringLiteral("avahi-browse"), {"-p", "-t", "_airplay._tcp"});
    browse.waitForFinished(10000);
    int count = 0;
    for (const QString& line : QString::fromUtf8(browse.readAllStandardOutput()).split('\n'))
        if (line.startsWith(QLatin1String("+;")) && line.contains(nameFragment))
            ++count;
    return count;
}

void AvahiDiscoveryTest::initTestCase()
{
    m_tool = qEnvironmentVariable("PELLORA_NETNS_TOOL");
    QVERIFY2(!m_tool.isEmpty(), "run this test through tests/harness/netns-avahi run");
    m_log = std::make_unique<DiscoveryLog>();
    m_list = std::make_unique<DeviceListPanel>(std::make_unique<AvahiDiscovery>());
}

void AvahiDiscoveryTest::cleanupTestCase()
{
    m_lateList.reset();
    m_list.reset();
    m_log.reset();
}

void AvahiDiscoveryTest::listsOnlyOurFamilies()
{
    harness({"publish", kRoom12});
    m_lobby = harness({"publish", kLobby, "7001"});
    harness({"publish", kForeign, "7002"});

    QTRY_COMPARE_WITH_TIMEOUT(m_list->devicesTableView()->rowCount(), 2, 20000);
    // The foreign one was found and resolved too, and only then left out.
    QTRY_VERIFY_WITH_TIMEOUT(m_log->contains("Resolved address for service " + kForeign), 20000);
    QCOMPARE(m_list->devicesTableView()->rowCount(), 2);
    QCOMPARE(sorted(m_list->pelloraDeviceHex()), (QStringList{"0A000005", "C0A8010A"}));
    QCOMPARE(sorted(m_list->pelloraDeviceIPs()), (QStringList{"10.0.0.5", "192.168.1.10"}));
    QCOMPARE(sorted(m_list->pelloraDeviceNames()), (QStringList{"Lobby", "Room 12"}));
    QCOMPARE(m_list->services().size(), 3);
}

void AvahiDiscoveryTest::sameDeviceAnnouncedTwiceAddsNoRow()
{
    const QStringList before = m_list->pelloraDeviceHex();
    // Under a second service name, and under the same name from the app's own host, which
    // avahi's conflict rule renames to "... #2".
    harness({"publish", "Quillet|Room 12 again|C0A8010A", "7003"});
    harness({"publish", "--from", "app", kRoom12, "7004"});
    QTRY_VERIFY_WITH_TIMEOUT(
        m_log->contains("Resolved address for service Room 12 again : C0A8010A"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->contains("Resolved address for service Room 12 : C0A8010A #2"),
                             20000);
    QCOMPARE(m_list->pelloraDeviceHex(), before);
    QCOMPARE(m_list->devicesTableView()->rowCount(), 2);
}

void AvahiDiscoveryTest::oneReportPerServiceAcrossProtocols()
{
    Recorder recorder;
    AvahiDiscovery browser;
    recorder.listenTo(browser);
    browser.browse("_airplay._tcp", "local.");
    const QString name = QStringLiteral("Quillet|Once|0A000010");
    const QString handle = harness({"publish", name, "7005"});

    QTRY_COMPARE_WITH_TIMEOUT(recorder.found.count(name), 1, 20000);
    // Avahi reports it once per protocol on the veth (IPv4 and IPv6); wait for both to be there.
    QTRY_VERIFY_WITH_TIMEOUT(rawReports("Once") >= 2, 10000);
    QTest::qWait(300);
    QCOMPARE(recorder.found.count(name), 1);
    QCOMPARE(recorder.removed.count(name), 0);

    harness({"unpublish", handle});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.removed.count(name), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(rawReports("Once"), 0, 10000);
    QTest::qWait(300);
    QCOMPARE(recorder.removed.count(name), 1);
    QCOMPARE(recorder.found.count(name), 1);
}

void AvahiDiscoveryTest::endingAPublisherRemovesItsRow()
{
    harness({"unpublish", m_lobby});
    QTRY_COMPARE_WITH_TIMEOUT(m_list->devicesTableView()->rowCount(), 1, 20000);
    QCOMPARE(m_list->pelloraDeviceHex(), QStringList{"C0A8010A"});
}

void AvahiDiscoveryTest::resolutionOutlivesAvahisOwnTimeout()
{
    // avahi gives up on a resolution after 5 s but keeps listening; the 20 s limit is ours, so a
    // device that answers late is still resolved.
    Recorder recorder;
    AvahiDiscovery browser;
    recorder.listenTo(browser);
    browser.browse("_airplay._tcp", "local.");
    const NetService late{QStringLiteral("Quillet|Late|0A000011"), "_airplay._tcp", "local"};
    QTest::qWait(200);
    browser.resolve(late, 20s);
    QTest::qWait(6000);
    QVERIFY(recorder.resolved.isEmpty());
    const QString handle = harness({"publish", late.name, "7006"});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.resolved, QStringList{late.name}, 12000);
    harness({"unpublish", handle});
}

void AvahiDiscoveryTest::resolutionEndsAtItsLimit()
{
    Recorder recorder;
    AvahiDiscovery browser;
    recorder.listenTo(browser);
    browser.browse("_airplay._tcp", "local.");
    const NetService never{QStringLiteral("Quillet|Never|0A000012"), "_airplay._tcp", "local"};
    QTest::qWait(200);
    browser.resolve(never, 300ms);
    QTest::qWait(800);
    const QString handle = harness({"publish", never.name, "7007"});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.found.count(never.name), 1, 20000);
    QTest::qWait(3000); // time enough for a resolver still running to answer
    QVERIFY(recorder.resolved.isEmpty());
    // The browser reports nothing of it, so the log says why the device is missing.
    QVERIFY(m_log->contains("Gave up resolving " + never.name + ": no answer in time"));
    harness({"unpublish", handle});
}

void AvahiDiscoveryTest::stoppedDaemonIsExplained()
{
    QCOMPARE(m_list->headerSubLabel()->text(), DeviceListPanel::availableSubHeaderText());
    harness({"stop-avahi", "app"});
    QTRY_COMPARE_WITH_TIMEOUT(m_list->headerSubLabel()->text(),
                              DeviceListPanel::unavailableSubHeaderText(), 10000);
    // Nothing can be known about the devices now; the list says why it is empty.
    QTRY_COMPARE_WITH_TIMEOUT(m_list->devicesTableView()->rowCount(), 0, 5000);

    // A list opened while the daemon is down says so from the start.
    m_lateList = std::make_unique<DeviceListPanel>(std::make_unique<AvahiDiscovery>());
    QTRY_COMPARE_WITH_TIMEOUT(m_lateList->headerSubLabel()->text(),
                              DeviceListPanel::unavailableSubHeaderText(), 5000);
    QTest::qWait(300);
    QCOMPARE(m_lateList->devicesTableView()->rowCount(), 0);
}

void AvahiDiscoveryTest::restartedDaemonBringsRowsBack()
{
    harness({"start-avahi", "app"});
    for (DeviceListPanel* list : {m_list.get(), m_lateList.get()}) {
        QTRY_COMPARE_WITH_TIMEOUT(list->headerSubLabel()->text(),
                                  DeviceListPanel::availableSubHeaderText(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(list->pelloraDeviceHex(), QStringList{"C0A8010A"}, 20000);
    }
}

QTEST_MAIN(AvahiDiscoveryTest)
#include "tst_avahidiscovery.moc"

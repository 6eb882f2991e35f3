#include "DiscoveryTestSupport.h"
#include "EmulatorProcess.h"
#include "EventLoopLatencyMeter.h"
#include "TestHttpClient.h"
#include "control/HttpTouchbackRequester.h"
#include "control/PingServer.h"
#include "discovery/AvahiDiscovery.h"
#include "discovery/DeviceListPanel.h"
#include "discovery/DeviceRow.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <fstream>
#include <functional>

using Row = std::function<void()>;
Q_DECLARE_METATYPE(Row)

// A hostile host on the panel's segment announces what DNS-SD lets it: identities that decode to
// this computer or to junk, copies of the real panel's identity that it withdraws, and floods of
// names. Every row then checks the same things: no request ever reaches this computer (a
// listener on every local address, port 5000, counts connections) while every listed row is
// picked and sent the requests a pairing leads to, and the real panel's own row is still there,
// can be picked and is answered by the panel. The rows run in order on one network; the table
// ends with a "cases tried / passed" line.
class DiscoverySecurityTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void discoverySecurity_data();
    void discoverySecurity();

private:
    // Rows
    void junkIdentityIsNotListed(const QString& serviceName, const QString& address,
                                 const QString& what, const QString& side = "device");
    void withdrawnCopyKeepsThePanel(const QString& serviceName, const QString& side = "device",
                                    const QString& announcedAs = {});
    void routedUnicastStaysListed();
    void unresolvableFlood(int count);
    void resolvableFlood(int count);
    void frozenDaemon();

    // What every row checks at its end.
    void pickEveryRowAndRequest();
    void realPanelCanBePicked();

    std::optional<QString> harness(const QStringList& args, int timeoutMs = 30000);
    void clickRow(int row);
    int rowOf(const QString& hex) const;
    bool resolvedInLog(const QString& serviceName) const;
    static qint64 residentMiB();
    // The longest stall a row may show: the watchdog's 100 ms (times the sanitizer builds'
    // timing scale), plus what the machine itself
    // costs the event loop right now (its longest own lateness while idle for 2 s), so a machine
    // loaded by other work does not read as a stall of ours.
    static double stallAllowanceMs();
    // Publishes a device and times it: until its own daemon has announced it (the publisher's
    // "Established"), and from then until it is listed (0 if it was listed first; -1 if not
    // within the limit), in ms.
    struct Listing {
        qint64 announcedAfter = -1;
        qint64 listedAfter = -1;
    };
    Listing publishAndTimeListing(const QString& serviceName, const QString& hex, int limitMs,
                                  const QString& side = "device");

    QString m_tool;
    std::unique_ptr<DiscoveryLog> m_log;
    std::unique_ptr<EmulatorProcess> m_panel;
    std::unique_ptr<DeviceListPanel> m_list;
    PanelRecorder m_reports;
    QTcpServer m_thisComputer;
    QStringList m_localConnections;
    int m_tried = 0;
    int m_passed = 0;
    int m_late = 0;
};

namespace {
const QString kPanelName = QStringLiteral("Real Panel");
const QString kPanelHex = QStringLiteral("0A4D0002");
const QString kPanelAddress = QStringLiteral("10.77.0.2");
const QString kPanelService = QStringLiteral("Quillet|Real Panel|0A4D0002");
} // namespace

std::optional<QString> DiscoverySecurityTest::harness(const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.start(m_tool, args);
    QElapsedTimer clock;
    clock.start();
    // The event loop runs meanwhile, so waiting for the harness is never a stall of the window.
    while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    if (process.state() != QProcess::NotRunning || process.exitCode() != 0) {
        qWarning().noquote() << "harness" << args.join(' ')
                             << "failed:" << process.readAllStandardError();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

qint64 DiscoverySecurityTest::residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096 / (1024 * 1024);
}

double DiscoverySecurityTest::stallAllowanceMs()
{
    EventLoopLatencyMeter idle;
    idle.start();
    QTest::qWait(2000);
    idle.stop();
    std::printf("idle event loop: %s\n", qPrintable(idle.summary()));
    return 100.0 * EventLoopLatencyMeter::timingScale() + idle.maxOwnLatenessMs();
}

void DiscoverySecurityTest::initTestCase()
{
    m_tool = qEnvironmentVariable("PELLORA_NETNS_TOOL");
    if (m_tool.isEmpty())
        QSKIP("run under tests/harness/netns-avahi run");
    m_log = std::make_unique<DiscoveryLog>();

    // Every address of this computer, port 5000: a request the app sends to itself lands here.
    QVERIFY(m_thisComputer.listen(QHostAddress::AnyIPv4, 5000));
    connect(&m_thisComputer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_thisComputer.nextPendingConnection()) {
            m_localConnections.append(socket->localAddress().toString());
            socket->close();
            socket->deleteLater();
        }
    });

    m_panel = std::make_unique<EmulatorProcess>(
        QStringList{"--address", kPanelAddress, "--name", kPanelName},
        QStringList{m_tool, "exec", "device"});
    QVERIFY2(m_panel->start(), qPrintable(m_panel->error()));

    m_list = std::make_unique<DeviceListPanel>(std::make_unique<AvahiDiscovery>());
    m_reports.listenTo(*m_list);
    m_list->resize(320, 600);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(kPanelHex) >= 0, 20000);
}

void DiscoverySecurityTest::cleanupTestCase()
{
    std::printf("discovery security: cases tried / passed: %d / %d\n", m_tried, m_passed);
    std::fflush(stdout);
    m_list.reset();
    if (m_panel)
        m_panel->stop();
    m_log.reset();
}

int DiscoverySecurityTest::rowOf(const QString& hex) const
{
    return int(m_list->pelloraDeviceHex().indexOf(hex));
}

bool DiscoverySecurityTest::resolvedInLog(const QString& serviceName) const
{
    return m_log->contains(QStringLiteral("Resolved address for service ") + serviceName);
}

void DiscoverySecurityTest::clickRow(int row)
{
    DeviceTable* table = m_list->devicesTableView();
    table->scrollTo(table->model()->index(row, 0));
    const QRect rect = table->visualRect(table->model()->index(row, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

// Picks every listed row in turn and sends what a pairing leads to (the touchback enable and a
// ping) to its address. Not one of them may reach this computer.
void DiscoverySecurityTest::pickEveryRowAndRequest()
{
    const ControlEnvironment environment{{}, &testHttpClient()};
    HttpTouchbackRequester touchBack(environment);
    PingServer ping(environment);
    const QStringList addresses = m_list->pelloraDeviceIPs();
    for (int row = 0; row < addresses.size(); ++row) {
        clickRow(row);
        const std::optional<QString> picked = m_list->selectedPelloraDeviceIP();
        QVERIFY(picked);
        QCOMPARE(*picked, addresses[row]);
        touchBack.requestTouchback(true, true, picked);
        ping.pingServerHeartbeatWithSelectedDeviceIP(picked, this, [](bool, const QString&) {});
    }
    QTest::qWait(1500); // time for any connection to arrive
    QVERIFY2(m_localConnections.isEmpty(),
             qPrintable("requests reached this computer at " + m_localConnections.join(", ")));
}

void DiscoverySecurityTest::realPanelCanBePicked()
{
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(kPanelHex) >= 0, 20000);
    const int row = rowOf(kPanelHex);
    QCOMPARE(m_list->pelloraDeviceNames().at(row), kPanelName);
    QCOMPARE(m_list->pelloraDeviceIPs().at(row), kPanelAddress);
    if (m_list->selectedRow() == row)
        m_list->disconnectDevice();
    clickRow(row);
    QCOMPARE(m_reports.picks.last(), (QStringList{kPanelAddress, kPanelHex, kPanelName}));
    QCOMPARE(m_list->cellAtRow(row)->connectionImage(), QStringLiteral("connectedChain"));
    for (int other = 0; other < m_list->devicesTableView()->rowCount(); ++other)
        if (other != row)
            QCOMPARE(m_list->cellAtRow(other)->connectionImage(), QStringLiteral("radioIcon"));

    // The panel answers the request sent to the picked address.
    const qsizetype from = m_panel->eventCount();
    HttpTouchbackRequester touchBack(ControlEnvironment{{}, &testHttpClient()});
    touchBack.requestTouchback(false, true, m_list->selectedPelloraDeviceIP());
    QVERIFY(m_panel->waitForEvent(QStringLiteral("enableWifiTouchback"), 10000, from));
    m_list->disconnectDevice();
}

void DiscoverySecurityTest::junkIdentityIsNotListed(const QString& serviceName,
                                                    const QString& address, const QString& what,
                                                    const QString& side)
{
    const auto handle = harness({"publish", "--from", side, serviceName});
    QVERIFY(handle);
    QTRY_VERIFY_WITH_TIMEOUT(resolvedInLog(serviceName), 20000);
    QVERIFY(m_log->contains(QStringLiteral("Not listing service %1: %2 is %3, not a device's")
                                .arg(serviceName, address, what)));
    const QString hex = serviceName.section('|', 2, 2);
    QCOMPARE(rowOf(hex), -1);
    QVERIFY(!m_list->pelloraDeviceIPs().contains(address));
    pickEveryRowAndRequest();
    QVERIFY(harness({"unpublish", *handle}));
}

void DiscoverySecurityTest::withdrawnCopyKeepsThePanel(const QString& serviceName,
                                                       const QString& side,
                                                       const QString& announcedAs)
{
    const QString announced = announcedAs.isEmpty() ? serviceName : announcedAs;
    // The panel is picked, with a row above it, so a wrong removal would also move the mark.
    const auto above = harness({"publish", "Quillet|Above|0A4D00D1"});
    QVERIFY(above);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf("0A4D00D1") >= 0, 20000);
    clickRow(rowOf(kPanelHex));
    const auto handle = harness({"publish", "--from", side, serviceName});
    QVERIFY(handle);
    QTRY_VERIFY_WITH_TIMEOUT(resolvedInLog(announced), 20000);
    QVERIFY(harness({"unpublish", *handle}));
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(m_list->services().cbegin(), m_list->services().cend(),
                                          [&](const NetService& s) { return s.name == announced; }),
                             20000);
    QVERIFY(rowOf(kPanelHex) >= 0);
    QVERIFY(harness({"unpublish", *above}));
    QTRY_COMPARE_WITH_TIMEOUT(rowOf("0A4D00D1"), -1, 20000);
    // The row above went: the mark and the pick stayed on the panel.
    const int row = rowOf(kPanelHex);
    QCOMPARE(m_list->selectedRow(), row);
    QCOMPARE(m_list->selectedPelloraDeviceIP(), std::optional<QString>(kPanelAddress));
    QCOMPARE(m_list->cellAtRow(row)->connectionImage(), QStringLiteral("connectedChain"));
    m_list->disconnectDevice();
    pickEveryRowAndRequest();
}

void DiscoverySecurityTest::routedUnicastStaysListed()
{
    // A panel on another subnet is listed; here its network (TEST-NET-1) has no route, so the
    // requests to it end at once inside the namespace.
    const QString serviceName = QStringLiteral("Quillet|Far Away|C0000201");
    const auto handle = harness({"publish", serviceName});
    QVERIFY(handle);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf("C0000201") >= 0, 20000);
    QCOMPARE(m_list->pelloraDeviceIPs().at(rowOf("C0000201")), QStringLiteral("192.0.2.1"));
    pickEveryRowAndRequest();
    QVERIFY(harness({"unpublish", *handle}));
    QTRY_COMPARE_WITH_TIMEOUT(rowOf("C0000201"), -1, 20000);
}

DiscoverySecurityTest::Listing
DiscoverySecurityTest::publishAndTimeListing(const QString& serviceName, const QString& hex,
                                             int limitMs, const QString& side)
{
    QElapsedTimer clock;
    clock.start();
    QProcess publisher;
    publisher.start(m_tool, {"publish", "--from", side, serviceName});
    Listing listing;
    qint64 listedAt = -1;
    while ((listedAt < 0 || listing.announcedAfter < 0) && clock.elapsed() < limitMs) {
        QTest::qWait(10);
        if (listedAt < 0 && rowOf(hex) >= 0)
            listedAt = clock.elapsed();
        if (listing.announcedAfter < 0 && publisher.state() == QProcess::NotRunning)
            listing.announcedAfter = clock.elapsed();
    }
    if (listedAt >= 0 && listing.announcedAfter >= 0)
        listing.listedAfter = std::max<qint64>(0, listedAt - listing.announcedAfter);
    while (publisher.state() != QProcess::NotRunning)
        QTest::qWait(20);
    const QString handle = QString::fromUtf8(publisher.readAllStandardOutput()).trimmed();
    harness({"unpublish", handle});
    return listing;
}

// Names that cannot resolve (answers with a PTR record only) once used up the daemon's objects
// for this client, so a panel announced afterwards was never listed.
void DiscoverySecurityTest::unresolvableFlood(int count)
{
    const double allowance = stallAllowanceMs();
    const qint64 rssBefore = residentMiB();
    EventLoopLatencyMeter meter;
    meter.start();
    const auto sent = harness({"exec", "device", PELLORA_PTR_FLOOD, QString::number(count),
                               "Quillet|Ghost ", "0C000000", kPanelAddress});
    QVERIFY(sent);
    QTRY_VERIFY_WITH_TIMEOUT(m_list->services().size() >= count, 30000);
    QTest::qWait(3000);
    const Listing late = publishAndTimeListing("Quillet|After Ghosts|0A4D00C9", "0A4D00C9", 60000);
    meter.stop();
    const qint64 refused = m_log->count(
        [](const QString& line) { return line.contains(QLatin1String("Too many objects")); });
    std::printf("unresolvable flood of %d: a panel published 3 s later, announced by its daemon "
                "after %lld ms, listed %lld ms after that; main thread %s; refused resolutions "
                "%lld; RSS %lld -> %lld MiB\n",
                count, late.announcedAfter, late.listedAfter, qPrintable(meter.summary()), refused,
                rssBefore, residentMiB());
    std::fflush(stdout);
    QVERIFY2(late.listedAfter >= 0 && late.listedAfter <= 10000,
             "the panel announced after the flood was not listed in time");
    QCOMPARE(refused, 0);
    QVERIFY2(meter.longestOwnGapMs() <= allowance, qPrintable(meter.summary()));
    // Nothing of the flood is listed, and the panel still works.
    QVERIFY(
        std::none_of(m_list->pelloraDeviceNames().cbegin(), m_list->pelloraDeviceNames().cend(),
                     [](const QString& name) { return name.startsWith(QLatin1String("Ghost ")); }));
    pickEveryRowAndRequest();
}

// Thousands of resolvable names once froze the window and doubled its memory; a panel announced
// afterwards must still be listed promptly.
void DiscoverySecurityTest::resolvableFlood(int count)
{
    const double allowance = stallAllowanceMs();
    const qint64 rssBefore = residentMiB();
    const int rowsBefore = m_list->devicesTableView()->rowCount();
    EventLoopLatencyMeter meter;
    meter.start();
    QProcess flood;
    flood.start(m_tool, {"exec", "device", PELLORA_FLOOD_ANNOUNCER, QString::number(count),
                         "Quillet|Flood ", "0B000000"});
    QVERIFY(flood.waitForStarted(10000));
    // A row that fails part-way still withdraws its flood and waits for the goodbyes, so the rows
    // after it do not start on a daemon busy with thousands of removals.
    auto withdrawOnFailure = qScopeGuard([&] {
        flood.terminate();
        QElapsedTimer wait;
        wait.start();
        while (flood.state() != QProcess::NotRunning && wait.elapsed() < 180000)
            QTest::qWait(100);
        while (m_list->devicesTableView()->rowCount() > rowsBefore && wait.elapsed() < 240000)
            QTest::qWait(100);
    });
    QElapsedTimer clock;
    clock.start();
    // The daemon on the flood's side takes minutes to take them all on a small machine, and one
    // call of its announcer can wait half a minute for it; the flood has settled once the daemon
    // has announced every name and no row has been added for 30 s.
    int listed = -1;
    int added = 0; // names the flood's daemon has taken
    bool announced = false;
    QElapsedTimer still;
    still.start();
    while (!(announced && still.elapsed() >= 30000) && clock.elapsed() < 300000 &&
           flood.state() == QProcess::Running) {
        QTest::qWait(100);
        if (m_list->devicesTableView()->rowCount() != listed) {
            listed = m_list->devicesTableView()->rowCount();
            still.restart();
        }
        while (flood.canReadLine()) {
            const QList<QByteArray> words = flood.readLine().trimmed().split(' ');
            if (words.size() == 2 && words[0] == "added")
                added = words[1].toInt();
            else if (words == QList<QByteArray>{"established"})
                announced = true;
        }
    }
    QVERIFY2(flood.state() == QProcess::Running, flood.readAllStandardError().constData());
    const qint64 settled = clock.elapsed() - still.elapsed();
    listed -= rowsBefore;
    const auto logged = [this](QLatin1String prefix) {
        return m_log->count([prefix](const QString& line) { return line.startsWith(prefix); });
    };
    const qint64 found =
        std::count_if(m_list->services().cbegin(), m_list->services().cend(),
                      [](const NetService& s) { return s.name.startsWith("Quillet|Flood "); });
    const qint64 givenUp = logged(QLatin1String("Gave up resolving Quillet|Flood "));
    std::printf("resolvable flood of %d: %d taken by the flood's daemon (%s), %lld found, %d "
                "listed, %lld given up, %lld refused attempts\n",
                count, added, announced ? "all announced" : "not all announced", found, listed,
                givenUp, logged(QLatin1String("Could not resolve Quillet|Flood ")));
    std::fflush(stdout);
    // What the flood's daemon could not take in time, and the few announcements a burst of
    // thousands loses on the way, are no fault of this app; what reached it must be listed. A
    // machine that manages no real flood fails the row.
    QVERIFY2(added >= count / 2, "the flood's daemon took too few names for a flood");
    QVERIFY2(found >= added * 95 / 100, "the flood's names did not reach this computer");
    // A name the busy daemons do not resolve within its 20 s is given up, and the log says so;
    // on a starved machine a few of thousands are. None may vanish without that line.
    QVERIFY2(listed + givenUp >= found * 99 / 100, "names found were neither listed nor given up");
    QVERIFY2(givenUp <= found / 20, "too many resolutions were given up");
    // The late panel is announced by the other side's daemon, which the flood's announcing does
    // not keep busy: what is timed is this app's way from announcement to row.
    const Listing late =
        publishAndTimeListing("Quillet|After Flood|0A4D00CA", "0A4D00CA", 60000, "app");
    meter.stop();
    const qint64 rssFlood = residentMiB();
    std::printf("resolvable flood of %d settled after %lld ms; a panel published then, announced "
                "by its daemon after %lld ms, listed %lld ms after that; main thread %s; RSS %lld "
                "-> %lld MiB\n",
                count, settled, late.announcedAfter, late.listedAfter, qPrintable(meter.summary()),
                rssBefore, rssFlood);
    std::fflush(stdout);
    QVERIFY2(late.listedAfter >= 0 && late.listedAfter <= 10000,
             "the panel announced after the flood was not listed in time");
    QVERIFY2(meter.longestOwnGapMs() <= allowance, qPrintable(meter.summary()));
    realPanelCanBePicked();

    // The flood withdrawn: its rows go, the panel's stays, and the window keeps answering.
    EventLoopLatencyMeter withdrawal;
    withdrawal.start();
    clock.restart();
    withdrawOnFailure.dismiss();
    flood.terminate();
    // The announcer withdraws every group from a daemon still busy announcing them.
    QTRY_VERIFY_WITH_TIMEOUT(flood.state() == QProcess::NotRunning, 180000);
    // Goodbyes for thousands of services in one burst may not all arrive; a name whose goodbye
    // was lost stays until its record expires, as with any DNS-SD client.
    int rows = m_list->devicesTableView()->rowCount();
    QElapsedTimer quiet;
    quiet.start();
    while (rows > rowsBefore && quiet.elapsed() < 30000 && clock.elapsed() < 300000) {
        QTest::qWait(100);
        if (m_list->devicesTableView()->rowCount() != rows) {
            rows = m_list->devicesTableView()->rowCount();
            quiet.restart();
        }
    }
    withdrawal.stop();
    std::printf("resolvable flood of %d withdrawn: %d rows gone after %lld ms (%d left); main "
                "thread %s\n",
                count, rowsBefore + listed - rows, clock.elapsed(), rows - rowsBefore,
                qPrintable(withdrawal.summary()));
    std::fflush(stdout);
    QVERIFY2(withdrawal.longestOwnGapMs() <= allowance, qPrintable(withdrawal.summary()));
}

// avahi-daemon frozen: every call to it waits for D-Bus's reply limit; the window must not.
void DiscoverySecurityTest::frozenDaemon()
{
    const double allowance = stallAllowanceMs();
    QFile pidFile(qEnvironmentVariable("PELLORA_NETNS") + "/app/avahi.pid");
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    bool ok = false;
    const pid_t daemon = pid_t(pidFile.readAll().trimmed().toInt(&ok));
    QVERIFY(ok && daemon > 0);
    EventLoopLatencyMeter meter;
    meter.start();
    // A device announced as the daemon stops (its resolution starts against a frozen daemon), a
    // list opened while it is stopped (a new client) and the panel's own row picked meanwhile.
    QProcess publisher;
    publisher.start(m_tool, {"publish", "Quillet|While Frozen|0A4D00CB"});
    QTest::qWait(300);
    QCOMPARE(::kill(daemon, SIGSTOP), 0);
    auto thaw = qScopeGuard([daemon] { ::kill(daemon, SIGCONT); });
    auto late = std::make_unique<DeviceListPanel>(std::make_unique<AvahiDiscovery>());
    QTest::qWait(3000);
    realPanelCanBePicked();
    meter.stop();
    ::kill(daemon, SIGCONT);
    thaw.dismiss();
    std::printf("avahi-daemon frozen: main thread %s\n", qPrintable(meter.summary()));
    std::fflush(stdout);
    QVERIFY2(meter.longestOwnGapMs() <= allowance, qPrintable(meter.summary()));
    QTRY_VERIFY_WITH_TIMEOUT(rowOf("0A4D00CB") >= 0, 40000);
    QTRY_VERIFY_WITH_TIMEOUT(late->pelloraDeviceHex().contains(kPanelHex), 40000);
    const QElapsedTimer closing = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    late.reset();
    QVERIFY(closing.elapsed() < 1500);
    QTRY_VERIFY_WITH_TIMEOUT(publisher.state() == QProcess::NotRunning, 30000);
    harness({"unpublish", QString::fromUtf8(publisher.readAllStandardOutput()).trimmed()});
    pickEveryRowAndRequest();
}

void DiscoverySecurityTest::discoverySecurity_data()
{
    QTest::addColumn<Row>("row");
    const auto add = [](const char* name, Row row) {
        QTest::newRow(name) << row;
    };
    add("identity 7F000001 (loopback)", [this] {
        junkIdentityIsNotListed("Quillet|Loop|7F000001", "127.0.0.1", "a loopback address");
    });
    add("identity 7F7F7F7F (loopback)", [this] {
        junkIdentityIsNotListed("Quillet|Loop 2|7F7F7F7F", "127.127.127.127", "a loopback address");
    });
    add("identity 00000000 (unspecified)", [this] {
        junkIdentityIsNotListed("Quillet|Zero|00000000", "0.0.0.0", "an unspecified address");
    });
    add("identity FFFFFFFF (broadcast)", [this] {
        junkIdentityIsNotListed("Quillet|All|FFFFFFFF", "255.255.255.255", "the broadcast address");
    });
    add("identity E00000FB (the mDNS group)", [this] {
        junkIdentityIsNotListed("Quillet|Group|E00000FB", "224.0.0.251", "a multicast address");
    });
    add("identity EFFFFFFA (multicast)", [this] {
        junkIdentityIsNotListed("Quillet|Group 2|EFFFFFFA", "239.255.255.250",
                                "a multicast address");
    });
    add("identity F0000001 (reserved)", [this] {
        junkIdentityIsNotListed("Quillet|Reserved|F0000001", "240.0.0.1", "a reserved address");
    });
    add("identity of this computer, from the segment", [this] {
        junkIdentityIsNotListed("Quillet|Mirror|0A4D0001", "10.77.0.1",
                                "this computer's own address");
    });
    add("identity of this computer, announced by this computer", [this] {
        junkIdentityIsNotListed("Quillet|Self|0A4D0001", "10.77.0.1", "this computer's own address",
                                "app");
    });
    add("loopback, announced by a local user", [this] {
        junkIdentityIsNotListed("Quillet|Local|7F000001", "127.0.0.1", "a loopback address", "app");
    });
    add("copy of the panel's identity, withdrawn",
        [this] { withdrawnCopyKeepsThePanel("quillet|shadow|0A4D0002"); });
    add("copy of the panel's address in lower case, withdrawn",
        [this] { withdrawnCopyKeepsThePanel("Quillet|shadow|0a4d0002"); });
    add("copy under the panel's own name from another host, withdrawn",
        [this] { withdrawnCopyKeepsThePanel(kPanelService, "app", kPanelService + " #2"); });
    add("routed unicast stays listed", [this] { routedUnicastStaysListed(); });
    add("avahi-daemon frozen", [this] { frozenDaemon(); });
    // The floods come last: on a machine with few cores their traffic outlasts the row (goodbyes
    // and cache refreshes for thousands of records), and the announcement a frozen daemon finds
    // queued would drown in it.
    add("1500 names that cannot resolve", [this] { unresolvableFlood(1500); });
    add("3000 resolvable names", [this] { resolvableFlood(3000); });
}

void DiscoverySecurityTest::discoverySecurity()
{
    QFETCH(Row, row);
    ++m_tried;
    m_localConnections.clear();
    row();
    if (QTest::currentTestFailed())
        return;
    realPanelCanBePicked();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(m_localConnections.isEmpty(), qPrintable(m_localConnections.join(", ")));
    ++m_passed;
}

QTEST_MAIN(DiscoverySecurityTest)
#include "tst_discoverysecurity.moc"

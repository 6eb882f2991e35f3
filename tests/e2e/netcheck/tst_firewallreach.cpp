// Touches through a real firewall, and "Check connection", with the real app against an emulated
// panel across the namespaced network. The firewalls run in the app's namespace only: firewalld
// on that side's private system bus, ufw and plain nftables, all on private copies of their
// configuration. The panel sends a touch every 200 ms while touchback is on, so whether the
// firewall lets them in shows at the touch port.
#include "EmulatorProcess.h"
#include "app/AppServices.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "discovery/ConnectionCheckView.h"
#include "discovery/DeviceListPanel.h"
#include "netcheck/FirewalldProbe.h"
#include "netcheck/NftablesProbe.h"
#include "netcheck/UfwProbe.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/ToggleSwitch.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

QString harness()
{
    return qEnvironmentVariable("PELLORA_NETNS_TOOL");
}

// A shell command in the app's namespace (and mount namespace); its output on failure.
std::optional<QString> shell(const QString& command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAll()) + QStringLiteral(" (from: %1)").arg(command);
    return std::nullopt;
}

QString shellOutput(const QString& command)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    p.waitForFinished(30000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool isEvent(const QJsonObject& e, const char* name)
{
    return e.value(QStringLiteral("event")).toString() == QLatin1String(name);
}

// nftables as a user without root reads it: the kernel refuses the listing.
const QStringList kNftAsUser{QStringLiteral("setpriv"),       QStringLiteral("--reuid=65534"),
                             QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                             QStringLiteral("nft"),           QStringLiteral("-j"),
                             QStringLiteral("list"),          QStringLiteral("ruleset")};

} // namespace

class TestFirewallReach : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void firewallAnswerWhenTouchTurnsOn_data();
    void firewallAnswerWhenTouchTurnsOn();
    void unreadableDropRuleBringsTheNoTouchesLine();
    void checkConnectionFindings_data();
    void checkConnectionFindings();

private:
    Dashboard* dashboard() const { return qobject_cast<Dashboard*>(m_window->content()); }
    template <typename T> T* control(const char* name) const
    {
        return dashboard()->findChild<T*>(QLatin1String(name));
    }
    quint64 arrived() const { return dashboard()->touchReceiver().datagramsArrived(); }
    bool startFirewalld();
    void stopFirewalld();
    void setTouch(bool on);
    // Waits for `count` touches the panel sent (counting from now).
    bool panelSends(int count);
    DeviceListPanel* openDeviceList();
    void closeDeviceList();
    void clickInPopup(QWidget* widget);
    QString expand(QString text) const
    {
        return text.replace(u"$DEV"_qs, m_deviceAddress).replace(u"$APP"_qs, m_appAddress);
    }

    QString m_appAddress;
    QString m_deviceAddress;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<EmulatorProcess> m_device;
    std::unique_ptr<MainWindow> m_window;
    QProcess m_firewalld;
};

void TestFirewallReach::initTestCase()
{
    if (harness().isEmpty())
        QSKIP("run under tests/harness/netns-avahi run tests/harness/private-firewalls");
    m_appAddress = shellOutput(harness() + u" addr app"_qs);
    m_deviceAddress = shellOutput(harness() + u" addr device"_qs);
    AlertPresenter::install(&m_alerts);
    // The panel starts with a clean firewall of its own side: nothing here touches it.
    m_device = std::make_unique<EmulatorProcess>(
        QStringList{QStringLiteral("--address"), m_deviceAddress, QStringLiteral("--name"),
                    QStringLiteral("Room 12"), QStringLiteral("--touch-script"),
                    QStringLiteral("move:16000,16000:16400,16400 wait:200"),
                    QStringLiteral("--demo-loop"), QStringLiteral("--stdin-commands")},
        QStringList{harness(), QStringLiteral("exec"), QStringLiteral("device")});
    QVERIFY2(m_device->start(), qPrintable(m_device->error()));
    QVERIFY(m_device->waitForEvent(
        [](const QJsonObject& e) {
            return isEvent(e, "announce") && e.value("state") == "established";
        },
        20000));

    // The composition root's parts with short limits; nftables is read as a user would.
    AppServices services = defaultAppServices();
    services.makeHeartbeat = realHeartbeat(services.httpClient, 250ms);
    services.noTouchesBound = 1500ms;
    services.connectionCheck.connectTimeout = 1000ms;
    services.connectionCheck.mdnsTimeout = 2000ms;
    services.makeFirewallProbes = [] {
        FirewallProbes probes;
        probes.push_back(std::make_unique<FirewalldProbe>());
        probes.push_back(std::make_unique<UfwProbe>());
        probes.push_back(std::make_unique<NftablesProbe>(kNftAsUser));
        return probes;
    };
    m_window = std::make_unique<MainWindow>();
    m_window->setContent(makeSplashScreen(services));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(dashboard() != nullptr, 10000);

    // Pair with the panel from the list, as a user does.
    DeviceListPanel* list = openDeviceList();
    QVERIFY(list);
    const QString hex = shellOutput(
        QStringLiteral("printf '%02X%02X%02X%02X' $(echo %1 | tr . ' ')").arg(m_deviceAddress));
    QTRY_VERIFY_WITH_TIMEOUT(list->pelloraDeviceHex().contains(hex), 20000);
    DeviceTable* table = list->devicesTableView();
    const int row = int(list->pelloraDeviceHex().indexOf(hex));
    QWidget* viewport = table->viewport();
    QTest::mouseClick(viewport->window()->windowHandle(), Qt::LeftButton, {},
                      viewport->mapTo(viewport->window(),
                                      table->visualRect(table->model()->index(row, 0)).center()));
    QTRY_COMPARE(control<QLabel>("deviceStatusLabel")->text(), u"Paired to "_qs + hex);
    closeDeviceList();
}

void TestFirewallReach::cleanup()
{
    if (QTest::currentTestFailed()) {
        qWarning().noquote() << "device log:\n" << m_device->log();
        qWarning().noquote() << "firewalld:\n" << m_firewalld.readAll();
    }
    if (dashboard() && control<ToggleSwitch>("hdmiTouchSwitch")->isChecked())
        setTouch(false);
}

void TestFirewallReach::cleanupTestCase()
{
    m_window.reset();
    AlertPresenter::install(nullptr);
    stopFirewalld();
    shell(QStringLiteral("ufw --force disable; nft flush ruleset"));
}

bool TestFirewallReach::startFirewalld()
{
    if (m_firewalld.state() == QProcess::Running)
        return true;
    m_firewalld.setProcessChannelMode(QProcess::MergedChannels);
    m_firewalld.start(QStringLiteral("firewalld"),
                      {QStringLiteral("--nofork"), QStringLiteral("--nopid"),
                       QStringLiteral("--log-target"), QStringLiteral("console")});
    return QTest::qWaitFor(
        [] { return shellOutput(QStringLiteral("firewall-cmd --state 2>&1")) == u"running"_qs; },
        30000);
}

void TestFirewallReach::stopFirewalld()
{
    if (m_firewalld.state() != QProcess::Running)
        return;
    m_firewalld.terminate();
    if (!m_firewalld.waitForFinished(15000))
        m_firewalld.kill();
    m_firewalld.waitForFinished(5000);
}

void TestFirewallReach::setTouch(bool on)
{
    auto* touchSwitch = control<ToggleSwitch>("hdmiTouchSwitch");
    const qsizetype from = m_device->eventCount();
    if (touchSwitch->isChecked() != on)
        QTest::mouseClick(touchSwitch, Qt::LeftButton);
    QVERIFY(m_device->waitForEvent(
        [on](const QJsonObject& e) {
            return isEvent(e, "enableWifiTouchback") &&
                   e.value("enable").toString() == QLatin1String(on ? "true" : "false");
        },
        5000, from));
}

bool TestFirewallReach::panelSends(int count)
{
    const qsizetype from = m_device->eventCount();
    const auto sentSince = [&] {
        const QList<QJsonObject> events = m_device->events();
        return std::count_if(events.begin() + from, events.end(),
                             [](const QJsonObject& e) { return isEvent(e, "touch"); });
    };
    return QTest::qWaitFor([&] { return sentSince() >= count; }, 5000);
}

DeviceListPanel* TestFirewallReach::openDeviceList()
{
    QTest::mouseClick(control<QAbstractButton>("devicesListIcon"), Qt::LeftButton);
    DeviceListPanel* list = dashboard()->deviceListPanel();
    if (list && !QTest::qWaitForWindowExposed(list->window()))
        return nullptr;
    return list;
}

void TestFirewallReach::closeDeviceList()
{
    if (DeviceListPanel* list = dashboard()->deviceListPanel();
        list && list->window()->isVisible()) {
        QTest::keyClick(list->window(), Qt::Key_Escape);
        QTRY_VERIFY(!list->window()->isVisible());
    }
}

void TestFirewallReach::clickInPopup(QWidget* widget)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(window, widget->rect().center()));
}

// Each row leaves the firewall as the next row's setup expects: firewalld's rows first, then ufw's.
void TestFirewallReach::firewallAnswerWhenTouchTurnsOn_data()
{
    QTest::addColumn<QString>("firewall");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("command");

    const QString firewallCmd = QStringLiteral(
        "sudo firewall-cmd --permanent --add-service=pellora-companion && sudo firewall-cmd "
        "--reload");
    QTest::newRow("firewalld: default zone without the port") << "firewalld"
                                                              << "true" << true << firewallCmd;
    QTest::newRow("firewalld: the package's service added")
        << "firewalld"
        << "firewall-cmd --add-service=pellora-companion" << false << QString();
    QTest::newRow("firewalld: the port added")
        << "firewalld"
        << "firewall-cmd --remove-service=pellora-companion && firewall-cmd "
           "--add-port=41863/udp"
        << false << QString();
    QTest::newRow("ufw: on, incoming denied")
        << "ufw"
        << "ufw --force enable" << true << "sudo ufw allow org.pellora.Companion";
    QTest::newRow("ufw: the package's profile allowed")
        << "ufw"
        << "ufw allow org.pellora.Companion" << false << QString();
}

void TestFirewallReach::firewallAnswerWhenTouchTurnsOn()
{
    QFETCH(QString, firewall);
    QFETCH(QString, setup);
    QFETCH(bool, blocked);
    QFETCH(QString, command);

    if (firewall == u"firewalld") {
        QVERIFY2(startFirewalld(), "firewalld did not start on the private system bus");
    } else {
        stopFirewalld();
    }
    const auto failed = shell(setup);
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));

    QLabel* hint = control<QLabel>("touchHintLabel");
    QVERIFY(hint);
    const quint64 before = arrived();
    setTouch(true);
    // firewalld rejects them, and the panel's sender stops at the first refusal it hears of.
    QVERIFY(panelSends(1));
    if (blocked) {
        QTRY_VERIFY_WITH_TIMEOUT(hint->isVisible(), 5000);
        QCOMPARE(hint->text(), Dashboard::firewallHintText({firewall, false, {}, command, {}}));
        QVERIFY(hint->text().contains(u"UDP port 41863"));
        QVERIFY(hint->text().contains(command));
        QCOMPARE(hint->accessibleName(), hint->text());
        // The firewall really drops them.
        QCOMPARE(arrived(), before);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(arrived() > before, 5000);
        // The firewall's answer has come by now (it takes well under a second).
        QTest::qWait(1000);
        QVERIFY2(!hint->isVisible(), qPrintable(hint->text()));
    }
    setTouch(false);
    QTRY_VERIFY(!hint->isVisible());
}

// A drop rule of plain nftables that this user cannot read: nothing can be said as touch turns
// on, but once the heartbeat has answered past the bound with no touch come, the conditional
// line says so; the first touch that comes takes it away.
void TestFirewallReach::unreadableDropRuleBringsTheNoTouchesLine()
{
    stopFirewalld();
    auto failed =
        shell(QStringLiteral("ufw --force disable && nft flush ruleset && nft -f - <<'EOF'\n"
                             "table inet plain {\n"
                             "  chain input { type filter hook input priority 0; policy accept; "
                             "udp dport 41863 drop; }\n"
                             "}\n"
                             "EOF"));
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    QVERIFY2(!NftablesProbe(kNftAsUser).query(),
             "a user without root must not be able to read the ruleset");

    QLabel* hint = control<QLabel>("touchHintLabel");
    const quint64 before = arrived();
    QElapsedTimer since;
    since.start();
    setTouch(true);
    QVERIFY2(!hint->isVisible(), qPrintable(hint->text())); // before the bound, not a word
    QVERIFY(panelSends(1));
    QTRY_VERIFY_WITH_TIMEOUT(hint->isVisible(), 5000);
    QVERIFY(since.elapsed() >= 1500);
    QCOMPARE(hint->text(), Dashboard::noTouchesText());
    QVERIFY(hint->text().contains(u"If you have touched its screen"));
    QVERIFY(hint->text().contains(u"Check connection"));
    QCOMPARE(arrived(), before);

    failed = shell(QStringLiteral("nft delete table inet plain"));
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    QTRY_VERIFY_WITH_TIMEOUT(arrived() > before, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!hint->isVisible(), 5000);
    setTouch(false);
}

void TestFirewallReach::checkConnectionFindings_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("teardown");
    QTest::addColumn<QStringList>("findings"); // each the start of one finding shown

    const QString avahiFine = QStringLiteral("OK: avahi-daemon is running");
    const QString routeFine =
        QStringLiteral("OK: The display at $DEV is reached through pv-app; this computer asks "
                       "it to send touches to $APP.");
    const QString mdnsFine = QStringLiteral("OK: Multicast DNS works on pv-app ($DEV answered).");
    const QString portFine =
        QStringLiteral("OK: The display at $DEV takes connections on its control port (5000).");

    QTest::newRow("all is well") << "true"
                                 << "true" << QStringList{avahiFine, routeFine, mdnsFine, portFine};
    QTest::newRow("avahi-daemon stopped")
        << "$NETNS stop-avahi app"
        << "$NETNS start-avahi app"
        << QStringList{"Problem: avahi-daemon is not running, so no display can be found on the "
                       "network. Start it with: sudo systemctl enable --now avahi-daemon",
                       routeFine, mdnsFine, portFine};
    QTest::newRow("multicast DNS dropped by a rule")
        << "nft add table ip mdns && nft add chain ip mdns in '{ type filter hook input "
           "priority 0; }' && nft add rule ip mdns in udp sport 5353 drop && nft add rule ip mdns "
           "in "
           "udp dport 5353 drop"
        << "nft delete table ip mdns"
        << QStringList{avahiFine, routeFine,
                       "Problem: Nothing answered multicast DNS on pv-app within 2 seconds.",
                       portFine};
    QTest::newRow("control port refused")
        << "nft add table ip refuse && nft add chain ip refuse out '{ type filter hook output "
           "priority 0; }' && nft add rule ip refuse out tcp dport 5000 reject with tcp reset"
        << "nft delete table ip refuse"
        << QStringList{avahiFine, routeFine, mdnsFine,
                       "Problem: The display at $DEV refused a connection on its control port "
                       "(5000)"};
    QTest::newRow("no route to the display")
        << "ip route del 10.77.0.0/24 dev pv-app"
        << "ip route add 10.77.0.0/24 dev pv-app proto kernel scope link src $APP"
        << QStringList{avahiFine, "Problem: There is no route from this computer to the display "
                                  "at $DEV. Connect this computer to the display's network."};
    QTest::newRow("firewall without the touch port")
        << "START_FIREWALLD"
        << "STOP_FIREWALLD"
        << QStringList{avahiFine,
                       routeFine,
                       "Problem: Nothing answered multicast DNS",
                       portFine,
                       "Problem: The firewall (firewalld) does not let the display's touches in "
                       "(UDP port 41863). To let them in, run: sudo firewall-cmd --permanent "
                       "--add-service=pellora-companion && sudo firewall-cmd --reload",
                       "Problem: The firewall (firewalld) does not let multicast DNS in (UDP port "
                       "5353), so displays are not found. To let it in, run: sudo firewall-cmd "
                       "--permanent --add-service=mdns && sudo firewall-cmd --reload"};
}

void TestFirewallReach::checkConnectionFindings()
{
    QFETCH(QString, setup);
    QFETCH(QString, teardown);
    QFETCH(QStringList, findings);

    stopFirewalld();
    QVERIFY(!shell(QStringLiteral("ufw --force disable && nft flush ruleset")));
    const auto run = [this](const QString& step) -> std::optional<QString> {
        if (step == u"START_FIREWALLD")
            return startFirewalld() ? std::nullopt : std::optional(u"no firewalld"_qs);
        if (step == u"STOP_FIREWALLD") {
            stopFirewalld();
            return std::nullopt;
        }
        QString command = expand(step);
        command.replace(u"$NETNS"_qs, harness());
        return shell(command);
    };
    const auto failed = run(setup);
    QVERIFY2(!failed, qPrintable(failed.value_or(QString())));
    const auto restore = qScopeGuard([&] { run(teardown); });

    DeviceListPanel* list = openDeviceList();
    QVERIFY(list);
    ConnectionCheckView* view = list->connectionCheckView();
    QCOMPARE(view->checkButton()->accessibleName(), u"Check connection"_qs);

    // The window keeps answering while the checks run: the longest gap between timer ticks.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ticker.start();
    clickInPopup(view->checkButton());
    QVERIFY(!view->checkButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(view->checkButton()->isEnabled(), 10000);
    const qint64 took = clock.elapsed();
    ticker.stop();

    QStringList shown;
    for (QLabel* label : view->findingLabels())
        shown << label->text();
    qInfo().noquote()
        << QStringLiteral("check took %1 ms, longest stall %2 ms:\n  ").arg(took).arg(longestGap)
        << shown.join(u"\n  "_qs);
    QCOMPARE(shown.size(), findings.size());
    for (qsizetype i = 0; i < findings.size(); ++i)
        QVERIFY2(shown.at(i).startsWith(expand(findings.at(i))),
                 qPrintable(shown.at(i) + u"\n  expected: "_qs + expand(findings.at(i))));
    QVERIFY(took < 6000);
    QVERIFY(longestGap < 500);
    closeDeviceList();
}

QTEST_MAIN(TestFirewallReach)
#include "tst_firewallreach.moc"

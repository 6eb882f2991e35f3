#include "DashboardFixture.h"

using namespace Qt::StringLiterals;

namespace {
const QString kA = u"Paired to 0A000005"_s;
const QString kB = u"Paired to 0A000006"_s;
const QString kNone = u"*No Device Connected"_s;
const QString kInactive = u"castingInactive"_s;
const QString kActive = u"castingActive"_s;
} // namespace

class TestDashboard : public QObject {
    Q_OBJECT
private slots:
    void stateAfterTransitions_data();
    void stateAfterTransitions();
    void orderOfEffects_data();
    void orderOfEffects();
    void touchWindow_data();
    void touchWindow();
    void castStopShowsSwitchPanelBeforeTheDisableRequest();
    void castStartChangesNothingUntilTheAlertIsDismissed();
    void modelNameRule_data();
    void modelNameRule();
    void setupViewGivesTheLookWhateverTheLayoutSays();
    void dropAreaReportsToTheUploadSideFromTheStart();
    void pairingReachesTheUploadSideAndTheHeartbeat_data();
    void pairingReachesTheUploadSideAndTheHeartbeat();
    void touchThatCannotReachTheDesktopIsSaidInTheWindow_data();
    void touchThatCannotReachTheDesktopIsSaidInTheWindow();
};

// One row per state reached through the user's and the heartbeat's operations: the five state
// panels, the status text, the cast picture, the heartbeat, the switch and the receiver.
void TestDashboard::stateAfterTransitions_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("castButton");
    QTest::addColumn<bool>("emptyState");
    QTest::addColumn<bool>("hdmiMessage");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("heartbeat");
    QTest::addColumn<bool>("switchOn");
    QTest::addColumn<bool>("receiverOpen");

    auto row = [](const char* name, QStringList steps, bool toggle, bool upload, bool cast,
                  bool empty, bool message, QString status, QString picture, bool heartbeat,
                  bool switchOn, bool receiver) {
        QTest::newRow(name) << steps << toggle << upload << cast << empty << message << status
                            << picture << heartbeat << switchOn << receiver;
    };
    // clang-format off
    //   name                               steps                                   tog upl cst emp msg status picture    hb     sw     rcv
    row("unpaired at load",                 {},                                     0,  0,  0,  1,  0,  kNone, kInactive, false, false, false);
    row("paired",                           {"pick"},                               1,  1,  1,  0,  0,  kA,    kInactive, false, false, false);
    row("casting",                          {"pick", "cast"},                       0,  1,  1,  0,  0,  kA,    kActive,   true,  false, true);
    row("cast stopped",                     {"pick", "cast", "cast"},               1,  1,  1,  0,  0,  kA,    kInactive, false, false, false);
    row("switch on",                        {"pick", "switch"},                     1,  0,  0,  0,  1,  kA,    kInactive, true,  true,  true);
    // Turning the switch off leaves the receiver open; only a cast stop closes it.
    row("switch off",                       {"pick", "switch", "switch"},           1,  1,  1,  0,  0,  kA,    kInactive, false, false, true);
    row("cast off while casting",           {"pick", "cast", "cleanup"},            1,  1,  1,  0,  0,  kA,    kInactive, false, false, false);
    row("cast off while switch on",         {"pick", "switch", "cleanup"},          1,  1,  1,  0,  0,  kA,    kInactive, false, false, false);
    row("disconnect while paired",          {"pick", "disconnect"},                 0,  0,  0,  1,  0,  kNone, kInactive, false, false, false);
    row("disconnect while casting",         {"pick", "cast", "disconnect"},         0,  0,  0,  1,  0,  kNone, kInactive, false, false, false);
    row("disconnect while switch on",       {"pick", "switch", "disconnect"},       0,  0,  0,  1,  0,  kNone, kInactive, false, false, true);
    // A pick re-addresses a running cast and shows the switch panel again.
    row("pick while casting",               {"pick", "cast", "pick2"},              1,  1,  1,  0,  0,  kB,    kActive,   true,  false, true);
    // ...and beside a switched-on touch message it shows the cast button and drop area.
    row("pick while switch on",             {"pick", "switch", "pick2"},            1,  1,  1,  0,  1,  kB,    kInactive, true,  true,  true);
    row("second pick while paired",         {"pick", "pick2"},                      1,  1,  1,  0,  0,  kB,    kInactive, false, false, false);
    row("pair again after a disconnect",    {"pick", "disconnect", "pick2"},        1,  1,  1,  0,  0,  kB,    kInactive, false, false, false);
    // A heartbeat answer that arrives after a disconnect: nobody is paired, so the unpaired
    // panels stay.
    row("late clean-up after a disconnect", {"pick", "cast", "disconnect", "cleanup"},   0, 0, 0, 1, 0, kNone, kInactive, false, false, false);
    row("late clean-up after switch and disconnect", {"pick", "switch", "disconnect", "cleanup"}, 0, 0, 0, 1, 0, kNone, kInactive, false, false, false);
    // clang-format on
}

void TestDashboard::stateAfterTransitions()
{
    QFETCH(QStringList, steps);
    DashboardFixture f;
    f.run(steps);

    QTEST(f.shown("hdmiToggleView"), "toggle");
    QTEST(f.shown("fileUploadView"), "upload");
    QTEST(f.shown("castButtonView"), "castButton");
    QTEST(f.shown("emptyStateImageView"), "emptyState");
    QTEST(f.shown("hdmiMessageView"), "hdmiMessage");
    QTEST(f.outlet<QLabel>("deviceStatusLabel")->text(), "status");
    QTEST(f.outlet<LayerView>("castButtonView")->contents(), "picture");
    QTEST(f.doubles.heartbeat->isRunning(), "heartbeat");
    QTEST(f.outlet<ToggleSwitch>("hdmiTouchSwitch")->isChecked(), "switchOn");
    QTEST(f.doubles.receiver->open, "receiverOpen");

    QFETCH(QString, picture);
    QCOMPARE(f.dashboard->isCastingInProgress(), picture == kActive);
    QFETCH(QString, status);
    QCOMPARE(f.dashboard->selectedDeviceIPAddress().has_value(), status != kNone);
}

// Which device's touches may act after the steps: only while the switch is on or a cast runs, and
// only the device the current enable went to, while it is still the one paired. The receiver's
// socket may stay open meanwhile (stateAfterTransitions); this is what keeps it from acting.
void TestDashboard::touchWindow_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<std::optional<QString>>("window");
    const std::optional<QString> none;
    const std::optional<QString> a = u"10.0.0.5"_s, b = u"10.0.0.6"_s;
    QTest::newRow("paired only") << QStringList{"pick"} << none;
    QTest::newRow("switch on") << QStringList{"pick", "switch"} << a;
    QTest::newRow("switch off again") << QStringList{"pick", "switch", "switch"} << none;
    QTest::newRow("casting") << QStringList{"pick", "cast"} << a;
    QTest::newRow("cast stopped") << QStringList{"pick", "cast", "cast"} << none;
    QTest::newRow("disconnect while switch on")
        << QStringList{"pick", "switch", "disconnect"} << none;
    QTest::newRow("disconnect while casting") << QStringList{"pick", "cast", "disconnect"} << none;
    QTest::newRow("heartbeat clean-up") << QStringList{"pick", "switch", "cleanup"} << none;
    // B was never asked for touches, and A is no longer the one paired.
    QTest::newRow("new pick while switch on") << QStringList{"pick", "switch", "pick2"} << none;
    QTest::newRow("new pick while casting") << QStringList{"pick", "cast", "pick2"} << none;
    QTest::newRow("picked back while switch on")
        << QStringList{"pick", "switch", "pick2", "pick"} << a;
    QTest::newRow("new pick, then cast for it")
        << QStringList{"pick", "switch", "pick2", "cast"} << b;
    QTest::newRow("switch on after a disconnect's late clean-up")
        << QStringList{"pick", "disconnect", "cleanup", "switch"} << none;
}

void TestDashboard::touchWindow()
{
    QFETCH(QStringList, steps);
    DashboardFixture f;
    f.run(steps);
    QTEST(f.doubles.receiver->touchWindow, "window");
}

// What one operation sets going, in order, after the set-up steps; alerts are in the log as
// "alert:<message>" at the moment they are shown (and dismissed).
void TestDashboard::orderOfEffects_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("expected");

    const QString enabled = u"alert:Touchback is enabled now."_s;
    const QString disabled = u"alert:Touchback is disabled now."_s;

    QTest::newRow("cast start: alert first, then receiver, request, heartbeat")
        << QStringList{"pick"} << u"cast"_s
        << QStringList{enabled, "startReceiver", "enable(true,false,10.0.0.5)", "startServerPing"};
    QTest::newRow("cast stop: request, stop, then alert")
        << QStringList{"pick", "cast"} << u"cast"_s
        << QStringList{"enable(false,false,10.0.0.5)", "stopServerPing", "closeSocket", disabled};
    QTest::newRow("switch on") << QStringList{"pick"} << u"switch"_s
                               << QStringList{"startReceiver", "enable(true,true,10.0.0.5)",
                                              "startServerPing"};
    QTest::newRow("switch off leaves the receiver open")
        << QStringList{"pick", "switch"} << u"switch"_s
        << QStringList{"enable(false,true,10.0.0.5)", "stopServerPing"};
    QTest::newRow("disconnect while casting: stop, alert, then the request to the old device")
        << QStringList{"pick", "cast"} << u"disconnect"_s
        << QStringList{"stopServerPing", "closeSocket", disabled, "stopServerPing",
                       "enable(false,false,10.0.0.5)"};
    QTest::newRow("disconnect while switch on: no alert, no switch handler")
        << QStringList{"pick", "switch"} << u"disconnect"_s
        << QStringList{"stopServerPing", "enable(false,false,10.0.0.5)"};
    QTest::newRow("disconnect while paired")
        << QStringList{"pick"} << u"disconnect"_s
        << QStringList{"stopServerPing", "enable(false,false,10.0.0.5)"};
    QTest::newRow("clean-up: no request, no alert") << QStringList{"pick", "cast"} << u"cleanup"_s
                                                    << QStringList{"stopServerPing", "closeSocket"};
    QTest::newRow("pick while switch on touches nothing")
        << QStringList{"pick", "switch"} << u"pick2"_s << QStringList{};
    QTest::newRow("after a re-pick, requests go to the new device")
        << QStringList{"pick", "switch", "pick2"} << u"switch"_s
        << QStringList{"enable(false,true,10.0.0.6)", "stopServerPing"};
}

void TestDashboard::orderOfEffects()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, step);
    DashboardFixture f;
    f.run(setup);
    f.doubles.log.clear();
    f.run(step);
    QTEST(f.doubles.log.events, "expected");
}

void TestDashboard::castStopShowsSwitchPanelBeforeTheDisableRequest()
{
    DashboardFixture f;
    f.run({"pick", "cast"});
    QVERIFY(!f.shown("hdmiToggleView"));
    std::optional<bool> shownAtRequest;
    f.doubles.log.onEvent = [&](const QString& e) {
        if (e.startsWith(u"enable(false"_s))
            shownAtRequest = f.shown("hdmiToggleView");
    };
    f.run("cast");
    QCOMPARE(shownAtRequest, std::optional<bool>(true));
}

void TestDashboard::castStartChangesNothingUntilTheAlertIsDismissed()
{
    DashboardFixture f;
    f.run("pick");
    bool castingDuringAlert = true;
    bool toggleShownDuringAlert = false;
    f.doubles.alerts.onPresent = [&](const Alert&) {
        castingDuringAlert = f.dashboard->isCastingInProgress();
        toggleShownDuringAlert = f.shown("hdmiToggleView");
    };
    f.run("cast");
    QVERIFY(!castingDuringAlert);
    QVERIFY(toggleShownDuringAlert);
    QCOMPARE(f.doubles.alerts.alerts.size(), size_t(1));
    QVERIFY(f.doubles.alerts.alerts[0].informativeText.contains(u"\n\nNOTE: Make sure"_s));
}

void TestDashboard::modelNameRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("uploadEnabled");

    QTest::newRow("other model") << u"Lobby Panel"_s << true;
    QTest::newRow("model name alone") << u"Kavlo-Edge"_s << false;
    QTest::newRow("model name inside") << u"Room 4 Kavlo-Edge 65"_s << false;
    QTest::newRow("lower case is another model") << u"kavlo-edge 65"_s << true;
    QTest::newRow("upper case is another model") << u"KAVLO-EDGE"_s << true;
    QTest::newRow("without the hyphen") << u"Kavlo Edge"_s << true;
    QTest::newRow("empty name") << QString(u""_s) << true;
}

// Applied on the pick and again when the switch is turned off (to the name kept from the last
// pick); a disconnect keeps the last value.
void TestDashboard::modelNameRule()
{
    QFETCH(QString, name);
    QFETCH(bool, uploadEnabled);
    DashboardFixture f;

    f.run(u"pick"_s, name);
    QCOMPARE(f.dashboard->isFileUploadEnabled(), uploadEnabled);

    f.run({"switch", "switch"});
    QCOMPARE(f.dashboard->isFileUploadEnabled(), uploadEnabled);

    f.run("disconnect");
    QCOMPARE(f.dashboard->isFileUploadEnabled(), uploadEnabled);
    QCOMPARE(f.dashboard->selectedDeviceName(), std::optional<QString>(name));
}

void TestDashboard::setupViewGivesTheLookWhateverTheLayoutSays()
{
    DashboardFixture f;
    // The layout leaves every panel visible; the set-up hides four of them.
    for (const char* panel :
         {"hdmiToggleView", "fileUploadView", "castButtonView", "hdmiMessageView"})
        QVERIFY2(!f.shown(panel), panel);
    QVERIFY(f.shown("emptyStateImageView"));
    QVERIFY(!f.outlet<ToggleSwitch>("hdmiTouchSwitch")->isChecked());
    QVERIFY(!f.dashboard->isFileUploadEnabled());
    QVERIFY(!f.dashboard->selectedDeviceIPAddress());

    // The cast button is round at its set-up width, and keeps that radius.
    auto* cast = f.outlet<LayerView>("castButtonView");
    const int width = cast->width();
    QVERIFY(width > 0);
    QCOMPARE(cast->cornerRadius(), width / 2.0);
    QCOMPARE(f.outlet<LayerView>("fileUploadView")->contents(), u"fileUploadGrid"_s);
    cast->setFixedSize(width * 2, width * 2);
    QCOMPARE(cast->cornerRadius(), width / 2.0);
}

void TestDashboard::dropAreaReportsToTheUploadSideFromTheStart()
{
    DashboardFixture f;
    DragDropView* dropArea = f.dashboard->fileUploadView();

    emit dropArea->dragEntered();
    emit dropArea->dragMoved();
    emit dropArea->fileDropped(QUrl(u"file:///tmp/photo.png"_s));
    emit dropArea->dropAccepted();
    emit dropArea->dragEnded();
    f.outlet<QAbstractButton>("fileUploadButton")->click();
    QCOMPARE(
        f.doubles.log.events,
        (QStringList{"draggingBegin", "draggingInProgress", "uploadFileURL:file:///tmp/photo.png",
                     "dropAccepted", "draggingFinished", "uploadFileAction"}));
}

// Where uploads and pings go, and whether uploads are allowed, follow every change of pairing.
void TestDashboard::pairingReachesTheUploadSideAndTheHeartbeat_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<std::optional<QString>>("address");
    QTest::addColumn<bool>("uploadEnabled");
    const std::optional<QString> none;
    QTest::newRow("at load") << QStringList{} << u"Lobby Panel"_s << none << false;
    QTest::newRow("paired") << QStringList{"pick"} << u"Lobby Panel"_s
                            << std::optional<QString>(u"10.0.0.5"_s) << true;
    QTest::newRow("paired to a model without uploads")
        << QStringList{"pick"} << u"Kavlo-Edge"_s << std::optional<QString>(u"10.0.0.5"_s) << false;
    QTest::newRow("re-paired while casting")
        << QStringList{"pick", "cast", "pick2"} << u"Lobby Panel"_s
        << std::optional<QString>(u"10.0.0.6"_s) << true;
    // A disconnect keeps the last upload rule, as the dashboard does.
    QTest::newRow("disconnected") << QStringList{"pick", "disconnect"} << u"Lobby Panel"_s << none
                                  << true;
}

void TestDashboard::pairingReachesTheUploadSideAndTheHeartbeat()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, deviceName);
    DashboardFixture f;
    for (const QString& step : steps)
        f.run(step, deviceName);
    QTEST(f.doubles.fileIntake->deviceAddress, "address");
    QTEST(f.doubles.fileIntake->fileUploadEnabled, "uploadEnabled");
    QTEST(f.doubles.heartbeat->deviceAddress, "address");
    QCOMPARE(f.doubles.fileIntake->fileUploadEnabled, f.dashboard->isFileUploadEnabled());
}

// While touch is on (switch or cast) and cannot reach the desktop, the window says so once, with
// the backend's or the port's own words: with the switch on, in place of its "Touch is on"
// headline; during a cast, in the banner. The state changes and requests stay as they are.
void TestDashboard::touchThatCannotReachTheDesktopIsSaidInTheWindow_data()
{
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<bool>("reachable");
    // "headline", "banner" or "" (nothing said).
    QTest::addColumn<QString>("saidIn");
    QTest::newRow("switch on, cannot reach")
        << QStringList{"pick", "switch"} << false << u"headline"_s;
    QTest::newRow("switch on, reaches") << QStringList{"pick", "switch"} << true << QString();
    QTest::newRow("switch on then off")
        << QStringList{"pick", "switch", "switch"} << false << QString();
    QTest::newRow("casting, cannot reach") << QStringList{"pick", "cast"} << false << u"banner"_s;
    QTest::newRow("cast stopped") << QStringList{"pick", "cast", "cast"} << false << QString();
    QTest::newRow("heartbeat clean-up")
        << QStringList{"pick", "switch", "cleanup"} << false << QString();
    QTest::newRow("disconnect") << QStringList{"pick", "switch", "disconnect"} << false
                                << QString();
    QTest::newRow("touch off: nothing said") << QStringList{"pick"} << false << QString();
}

void TestDashboard::touchThatCannotReachTheDesktopIsSaidInTheWindow()
{
    QFETCH(QStringList, ops);
    QFETCH(bool, reachable);
    QFETCH(QString, saidIn);
    DashboardFixture f;
    const QString reason = u"Touches cannot reach the desktop: the consent was refused. Turn touch "
                           u"off and on again to be asked once more."_s;
    f.doubles.receiver->changeReach(reachable ? TouchReach::yes() : TouchReach::no(reason));
    for (const QString& op : ops)
        f.run(op);
    auto* notice = f.outlet<QLabel>("touchReachLabel");
    auto* headline = f.outlet<QLabel>("deviceHDMIMainLabel");
    auto* subline = f.outlet<QLabel>("deviceHDMISubLabel");
    const auto said = [&](const QString& text) {
        if (saidIn == u"banner")
            return f.shown("touchReachLabel") && !f.shown("hdmiMessageView") &&
                   notice->text() == text && notice->textFormat() == Qt::PlainText;
        return f.shown("hdmiMessageView") && !f.shown("touchReachLabel") &&
               headline->text() == u"Touch is blocked" &&
               subline->text() == text && subline->textFormat() == Qt::PlainText;
    };
    if (saidIn.isEmpty()) {
        QVERIFY(!f.shown("touchReachLabel"));
        if (f.shown("hdmiMessageView")) {
            QCOMPARE(headline->text(), u"Touch is on"_s);
            QCOMPARE(subline->text(), u"Touches on the display now control this computer."_s);
        }
        return;
    }
    QVERIFY(said(reason));
    // A change while touch is on shows at once, and so does its end.
    f.doubles.receiver->changeReach(TouchReach::yes());
    QVERIFY(!f.shown("touchReachLabel"));
    QCOMPARE(headline->text(), u"Touch is on"_s);
    QCOMPARE(subline->text(), u"Touches on the display now control this computer."_s);
    f.doubles.receiver->changeReach(TouchReach::no(u"Connection lost."_s));
    QVERIFY(said(u"Connection lost."_s));
}

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"

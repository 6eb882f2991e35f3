#include "DashboardFixture.h"
#include "app/MainWindow.h"
#include "app/SettingsPanel.h"
#include "app/SplashScreen.h"
#include "toolkit/Popover.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestScreenFlow : public QObject {
    Q_OBJECT
private slots:
    void splashHandsOverAfterItsViewLoads_data();
    void splashHandsOverAfterItsViewLoads();
    void theAppStartsOnTheSplashWithTheShippedDelay();
    void popoversAreMadeOnceAndAnchoredAtTheirIcon_data();
    void popoversAreMadeOnceAndAnchoredAtTheirIcon();
    void popoverClosesWhenTheUserWorksElsewhere();
    void pressingTheIconOfAnOpenPopoverClosesIt();
    void settingsItemsAreReplacedAndTheChoiceSurvivesReopening();
    void closingTheWindowQuits_data();
    void closingTheWindowQuits();
};

void TestScreenFlow::splashHandsOverAfterItsViewLoads_data()
{
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<int>("idleBeforeLoadMs");
    QTest::newRow("loaded at once") << 300 << 0;
    // Time before the view loads does not count towards the delay.
    QTest::newRow("loaded later") << 300 << 400;
}

void TestScreenFlow::splashHandsOverAfterItsViewLoads()
{
    QFETCH(int, delayMs);
    QFETCH(int, idleBeforeLoadMs);
    AppDoubles doubles;
    int dashboardsMade = 0;
    MainWindow window;
    window.show();
    QTest::qWait(idleBeforeLoadMs);

    QElapsedTimer sinceLoad;
    sinceLoad.start();
    auto* splash = new SplashScreen(std::chrono::milliseconds(delayMs), [&]() -> QWidget* {
        ++dashboardsMade;
        return makeDashboard(doubles.services());
    });
    window.setContent(splash);
    QPointer<SplashScreen> splashAlive(splash);
    qint64 handedOverAfter = -1;
    connect(splash, &SplashScreen::handedOver, this,
            [&] { handedOverAfter = sinceLoad.elapsed(); });

    QCoreApplication::processEvents();
    // Nothing is handed over at once. A loaded machine (ASan in CI) can spend the whole delay in
    // that first round of events; the time of the hand-over is checked below either way.
    if (sinceLoad.elapsed() < delayMs) {
        QCOMPARE(window.content(), splash);
        QCOMPARE(dashboardsMade, 0);
    }

    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<Dashboard*>(window.content()), 5000);
    QVERIFY2(handedOverAfter >= delayMs, qPrintable(QString::number(handedOverAfter)));
    QCOMPARE(dashboardsMade, 1);
    QTRY_VERIFY(!splashAlive); // replaced and released
}

void TestScreenFlow::theAppStartsOnTheSplashWithTheShippedDelay()
{
    AppDoubles doubles;
    MainWindow window;
    QElapsedTimer sinceLoad;
    sinceLoad.start();
    window.setContent(makeSplashScreen(doubles.services()));
    window.show();
    QVERIFY(qobject_cast<SplashScreen*>(window.content()));
    qint64 handedOverAfter = -1;
    connect(qobject_cast<SplashScreen*>(window.content()), &SplashScreen::handedOver, this,
            [&] { handedOverAfter = sinceLoad.elapsed(); });
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<Dashboard*>(window.content()), 6000);
    QVERIFY(handedOverAfter >= 2000);
}

void TestScreenFlow::popoversAreMadeOnceAndAnchoredAtTheirIcon_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("anchor");
    QTest::newRow("device list icon")
        << u"devicesListIcon"_s << u"devices"_s << u"devicesListIcon"_s;
    QTest::newRow("connect button") << u"connectButton"_s << u"devices"_s << u"devicesListIcon"_s;
    QTest::newRow("settings icon") << u"settingsIcon"_s << u"settings"_s << u"settingsIcon"_s;
}

void TestScreenFlow::popoversAreMadeOnceAndAnchoredAtTheirIcon()
{
    QFETCH(QString, opener);
    QFETCH(QString, panel);
    QFETCH(QString, anchor);
    DashboardFixture f;
    f.dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dashboard.get()));
    auto* button = f.outlet<QAbstractButton>(qPrintable(opener));
    auto* anchorButton = f.outlet<QAbstractButton>(qPrintable(anchor));
    auto controller = [&]() -> QWidget* {
        if (panel == u"settings"_s)
            return f.dashboard->settingsPanel();
        return f.dashboard->deviceListPanel();
    };
    QVERIFY(!controller());

    QWidget* first = nullptr;
    for (int opening = 0; opening < 2; ++opening) {
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(controller());
        if (!first)
            first = controller();
        QCOMPARE(controller(), first);
        Popover* popover = Popover::of(controller());
        QVERIFY(popover);
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->anchorView(), anchorButton);
        QCOMPARE(popover->anchorRect(), anchorButton->rect());
        QCOMPARE(popover->preferredEdge(), Qt::TopEdge);

        // Next to the anchor, on the edge it reports, and centred on it.
        const QRect anchorGlobal(anchorButton->mapToGlobal(QPoint(0, 0)), anchorButton->size());
        const QRect placed = popover->frameGeometry();
        if (popover->shownEdge() == Qt::TopEdge)
            QVERIFY(placed.bottom() < anchorGlobal.top());
        else
            QVERIFY(placed.top() > anchorGlobal.bottom());
        QVERIFY(qAbs(placed.center().x() - anchorGlobal.center().x()) <= 1 ||
                !popover->screen()->availableGeometry().contains(
                    placed.translated(anchorGlobal.center().x() - placed.center().x(), 0)));
        popover->close();
    }
    // One panel of its kind in the whole application: the openings made no second one.
    int made = 0;
    for (QWidget* widget : QApplication::allWidgets())
        made += panel == u"settings"_s ? qobject_cast<SettingsPanel*>(widget) != nullptr
                                       : qobject_cast<DeviceListPanel*>(widget) != nullptr;
    QCOMPARE(made, 1);
    // The list's pick reaches the dashboard that opened it.
    if (panel == u"devices"_s) {
        emit f.dashboard->deviceListPanel()->devicePicked(u"10.0.0.9"_s, u"0A000009"_s, u"Hall"_s);
        QCOMPARE(f.dashboard->selectedDeviceIPAddress(), std::optional<QString>(u"10.0.0.9"_s));
    }
}

void TestScreenFlow::popoverClosesWhenTheUserWorksElsewhere()
{
    DashboardFixture f;
    f.dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dashboard.get()));
    f.dashboard->settingsIconClicked();
    Popover* popover = Popover::of(f.dashboard->settingsPanel());
    QVERIFY(QTest::qWaitForWindowExposed(popover));

    // A press in the dashboard, outside the popover, in the popover's own coordinates.
    const QPoint elsewhere = popover->mapFromGlobal(
        f.dashboard->mapToGlobal(f.dashboard->rect().bottomLeft() + QPoint(20, -20)));
    QVERIFY(!popover->rect().contains(elsewhere));
    QTest::mouseClick(popover->windowHandle(), Qt::LeftButton, {}, elsewhere);
    QTRY_VERIFY(!popover->isVisible());
    QVERIFY(f.dashboard->settingsPanel()); // kept for the next opening
}

void TestScreenFlow::pressingTheIconOfAnOpenPopoverClosesIt()
{
    DashboardFixture f;
    f.dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dashboard.get()));
    auto* icon = f.outlet<QAbstractButton>("settingsIcon");
    QTest::mouseClick(icon, Qt::LeftButton);
    Popover* popover = Popover::of(f.dashboard->settingsPanel());
    QVERIFY(QTest::qWaitForWindowExposed(popover));

    // The press lands on the popup (it has the mouse), outside it, over the icon.
    const QPoint onIcon = popover->mapFromGlobal(icon->mapToGlobal(icon->rect().center()));
    QTest::mouseClick(popover->windowHandle(), Qt::LeftButton, {}, onIcon);
    QTRY_VERIFY(!popover->isVisible());
    QTest::qWait(50);
    QVERIFY(!popover->isVisible());
}

void TestScreenFlow::settingsItemsAreReplacedAndTheChoiceSurvivesReopening()
{
    DashboardFixture f;
    f.dashboard->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dashboard.get()));
    f.dashboard->settingsIconClicked();
    SettingsPanel* settings = f.dashboard->settingsPanel();

    auto items = [](QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    const QStringList fps{"15", "25", "30", "60"};
    const QStringList resolutions{"1080P", "720P"};
    QCOMPARE(items(settings->fpsButton()), fps);
    QCOMPARE(items(settings->sessionPresentButton()), resolutions);

    settings->fpsButton()->addItem(u"120"_s);
    settings->sessionPresentButton()->addItem(u"4K"_s);
    settings->initUI();
    QCOMPARE(items(settings->fpsButton()), fps);
    QCOMPARE(items(settings->sessionPresentButton()), resolutions);

    settings->fpsButton()->setCurrentText(u"30"_s);
    settings->sessionPresentButton()->setCurrentText(u"720P"_s);
    const QStringList eventsBefore = f.doubles.log.events;
    Popover::of(settings)->close();
    f.dashboard->settingsIconClicked();

    QCOMPARE(f.dashboard->settingsPanel(), settings);
    QCOMPARE(items(settings->fpsButton()), fps);
    QCOMPARE(settings->fpsButton()->currentText(), u"30"_s);
    QCOMPARE(settings->sessionPresentButton()->currentText(), u"720P"_s);
    // A choice reaches nothing else.
    QCOMPARE(f.doubles.log.events, eventsBefore);
}

void TestScreenFlow::closingTheWindowQuits_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("guardAllows");
    for (const char* how : {"close", "Ctrl+Q", "Ctrl+Q in a popover"}) {
        QTest::addRow("%s", how) << QString::fromLatin1(how) << true;
        QTest::addRow("%s, guard says no", how) << QString::fromLatin1(how) << false;
    }
}

// Closing the window, and Ctrl+Q, go one way: through the quit guard, then the app ends.
void TestScreenFlow::closingTheWindowQuits()
{
    QFETCH(QString, how);
    QFETCH(bool, guardAllows);
    // As main() sets it.
    qApp->setQuitOnLastWindowClosed(true);

    // Runs the application's loop the way the app does; closing the window must end it.
    AppDoubles doubles;
    MainWindow window;
    auto* dashboard = makeDashboard(doubles.services());
    window.setContent(dashboard);
    int asked = 0;
    window.setQuitGuard([&] {
        ++asked;
        return guardAllows;
    });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTimer::singleShot(0, &window, [&] {
        if (how == u"close"_s) {
            window.close();
        } else if (how == u"Ctrl+Q"_s) {
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        } else {
            dashboard->settingsIconClicked();
            Popover* popover = Popover::of(dashboard->settingsPanel());
            QTest::keyClick(popover, Qt::Key_Q, Qt::ControlModifier);
        }
    });
    // Still running after a while: the window stayed (the guard said no).
    QTimer::singleShot(guardAllows ? 10000 : 500, qApp, [] { qApp->exit(2); });
    QCOMPARE(qApp->exec(), guardAllows ? 0 : 2);
    QCOMPARE(asked, 1);
    QCOMPARE(window.isVisible(), !guardAllows);
}

QTEST_MAIN(TestScreenFlow)
#include "tst_screen_flow.moc"

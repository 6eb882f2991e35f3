// The real dashboard, its touch path from the composition root (the desktop backend chosen from
// the session) and the device emulator at 127.0.0.2, on a real desktop: sway (wlroots virtual
// pointer), X (XTest), one monitor or two. A plain window fills each monitor and records the
// presses, releases and positions it gets; each gesture of the device, on each monitor chosen as
// the touch screen, must arrive as the same clicks at the scaled pixel.
#include "Doubles.h"
#include "EmulatorProcess.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/SettingsPanel.h"
#include "base/Diagnostics.h"
#include "control/HttpTouchbackRequester.h"
#include "toolkit/ToggleSwitch.h"
#include "touchback/MouseSimulate.h"
#include "touchback/TouchPath.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <QUdpSocket>
#include <cmath>

namespace {

// PELLORA_TEST_X11_SESSION plays an X11 session on a Wayland desktop's Xwayland (mutter's two
// monitors reach X clients as RandR monitors): the app then sees only DISPLAY. Before main, so
// Qt never sees the Wayland display.
const bool g_x11Session = [] {
    if (!qEnvironmentVariableIsSet("PELLORA_TEST_X11_SESSION"))
        return false;
    qunsetenv("WAYLAND_DISPLAY");
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}();

const QString kDevice = QStringLiteral("127.0.0.2");
QStringList* g_touchLog = nullptr;

void recordTouchbackLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (g_touchLog && context.category && QByteArrayView(context.category) == "pellora.touchback")
        g_touchLog->append(message);
}

// A plain window (not a widget: a widget gets Qt's double-click event in place of the second
// press) that fills one monitor and records what its left button does, as "press x,y".
class PointerRecorder final : public QRasterWindow {
public:
    QStringList buttons;
    QPoint lastMove{-1, -1};
    int moves = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
    void mousePressEvent(QMouseEvent* e) override { record(u"press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { record(u"release", e); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        lastMove = e->position().toPoint();
        ++moves;
    }

private:
    // The logical pixel that holds the point (on a scaled monitor a point falls between).
    void record(QStringView what, QMouseEvent* e)
    {
        if (e->button() != Qt::LeftButton)
            return;
        buttons << QStringLiteral("%1 %2,%3")
                       .arg(what)
                       .arg(int(std::floor(e->position().x())))
                       .arg(int(std::floor(e->position().y())));
    }
};

// The logical pixel of a monitor that a device position lands on: the device pixel of its
// `size` that holds the scaled point, kept on the monitor, then in logical pixels.
QString at(int x, int y, QSize size, double scale)
{
    const int px = std::clamp(int(std::floor(x / 32767.0 * size.width())), 0, size.width() - 1);
    const int py = std::clamp(int(std::floor(y / 32767.0 * size.height())), 0, size.height() - 1);
    return QStringLiteral("%1,%2")
        .arg(int(std::floor(px / scale)))
        .arg(int(std::floor(py / scale)));
}

} // namespace

class TestTouchOnDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void theBackendIsChosenFromTheSession();
    void aTakenTouchPortIsSaidInTheWindow();
    void gesturesLandAtTheScaledPixelOnEachMonitor_data();
    void gesturesLandAtTheScaledPixelOnEachMonitor();
    void theSettingsPanelListsTheMonitors();
    void aMonitorPluggedInWhileTouchIsOnCanBeChosen();

private:
    bool switchOn(bool on);

    QStringList m_log;
    QtMessageHandler m_previousHandler = nullptr;
    std::unique_ptr<EmulatorProcess> m_emu;
    std::vector<std::unique_ptr<PointerRecorder>> m_recorders;
    std::unique_ptr<AppDoubles> m_doubles;
    std::shared_ptr<TouchScreenChoice> m_touchScreens;
    std::unique_ptr<Dashboard> m_dashboard;
};

void TestTouchOnDesktop::initTestCase()
{
    setPrintLineSink([](const QString&) {});
    g_touchLog = &m_log;
    m_previousHandler = qInstallMessageHandler(recordTouchbackLog);

    m_emu = std::make_unique<EmulatorProcess>(QStringList{"--address", kDevice, "--no-announce",
                                                          "--stdin-commands", "--touch-delay", "0",
                                                          "--touch-interval", "20"});
    QVERIFY2(m_emu->start(), qPrintable(m_emu->error()));

    const QList<QScreen*> screens = QGuiApplication::screens();
    QVERIFY(!screens.isEmpty());
    for (QScreen* screen : screens) {
        auto recorder = std::make_unique<PointerRecorder>();
        recorder->setScreen(screen);
        recorder->setGeometry(screen->geometry());
        // Full screen under a compositor; without a window manager (Xvfb) the geometry holds.
        recorder->showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(recorder.get()));
        m_recorders.push_back(std::move(recorder));
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        std::all_of(m_recorders.begin(), m_recorders.end(),
                    [](const auto& r) { return r->geometry() == r->screen()->geometry(); }),
        5000);

    // The app as the composition root makes its touch side: the touch path with the session's
    // backend, the monitor choice and the real touchback request; a heartbeat double keeps the
    // pings out of the way.
    m_doubles = std::make_unique<AppDoubles>();
    AppServices services = m_doubles->services();
    const AppServices real = defaultAppServices();
    services.makeTouchReceiver = real.makeTouchReceiver;
    services.makeTouchbackRequester = real.makeTouchbackRequester;
    services.touchScreens = m_touchScreens = real.touchScreens;
    m_dashboard.reset(makeDashboard(services));
    QVERIFY(m_dashboard);
    m_dashboard->pairWith(kDevice, QStringLiteral("7F000002"), QStringLiteral("Lobby Panel"));
}

void TestTouchOnDesktop::cleanupTestCase()
{
    m_dashboard.reset();
    m_recorders.clear();
    if (m_emu && QTest::currentTestFailed())
        qWarning().noquote() << "emulator log:\n" << m_emu->log();
    m_emu.reset();
    qInstallMessageHandler(m_previousHandler);
    g_touchLog = nullptr;
    setPrintLineSink(nullptr);
}

void TestTouchOnDesktop::init()
{
    // Gestures must not pair up across rows into a double click.
    QTest::qWait(int(MouseSimulate::doubleClickWindowMs) + 50);
    for (const auto& r : m_recorders) {
        r->buttons.clear();
        r->moves = 0;
    }
}

// Clicks the dashboard's touch switch and waits for the emulator to hear the request.
bool TestTouchOnDesktop::switchOn(bool on)
{
    auto* toggle = m_dashboard->findChild<ToggleSwitch*>(QStringLiteral("hdmiTouchSwitch"));
    if (!toggle || toggle->isChecked() == on)
        return false;
    const qsizetype from = m_emu->eventCount();
    toggle->click();
    return bool(m_emu->waitForEvent(
        [on](const QJsonObject& e) {
            return e.value("event") == "enableWifiTouchback" &&
                   e.value("enable").toString() == QLatin1String(on ? "true" : "false");
        },
        5000, from));
}

void TestTouchOnDesktop::theBackendIsChosenFromTheSession()
{
    const QString expected = qEnvironmentVariable("PELLORA_EXPECT_BACKEND");
    QVERIFY(!expected.isEmpty());
    const QStringList named = m_log.filter(u"Touch input goes to the desktop through "_qs);
    QCOMPARE(named.size(), 1);
    QVERIFY2(named[0].contains(expected), qPrintable(named[0]));
}

// Another program holds the touch port: touch is on, and the switch's headline says that it
// does not reach the computer, with what to do in place of "Touches on the display now control
// this computer."; once the port is free, turning touch on again clears it.
void TestTouchOnDesktop::aTakenTouchPortIsSaidInTheWindow()
{
    auto* headline = m_dashboard->findChild<QLabel*>(QStringLiteral("deviceHDMIMainLabel"));
    auto* subline = m_dashboard->findChild<QLabel*>(QStringLiteral("deviceHDMISubLabel"));
    QVERIFY(headline && subline);
    {
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::AnyIPv4, UdpTouchReceiver::touchPort));
        QVERIFY(switchOn(true));
        QCOMPARE(headline->text(), u"Touch is blocked"_qs);
        QCOMPARE(subline->text(), TouchPath::portTakenReason());
        QVERIFY(switchOn(false));
    }
    QVERIFY(switchOn(true));
    QCOMPARE(headline->text(), u"Touch is on"_qs);
    QCOMPARE(subline->text(), u"Touches on the display now control this computer."_qs);
    QVERIFY(m_dashboard->isTouchBackEnabled());
}

void TestTouchOnDesktop::gesturesLandAtTheScaledPixelOnEachMonitor_data()
{
    QTest::addColumn<int>("monitor");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int m = 0; m < screens.size(); ++m) {
        const double scale = screens[m]->devicePixelRatio();
        const QSize size = (QSizeF(screens[m]->size()) * scale).toSize();
        const QByteArray name = screens[m]->name().toUtf8();
        const auto at = [&](int x, int y) {
            return ::at(x, y, size, scale);
        };
        const QString a = at(16384, 8192), b = at(8000, 24000);
        QTest::addRow("%s: tap", name.constData())
            << m << "tap:16384,8192" << QStringList{"press " + a, "release " + a};
        // Two clicks, not three: the second touch's press and the double click's last release.
        QTest::addRow("%s: double tap", name.constData())
            << m << "doubletap:8000,24000"
            << QStringList{"press " + b, "release " + b, "press " + b, "release " + b};
        QTest::addRow("%s: drag", name.constData())
            << m << "drag:4000,4000:28000,28000"
            << QStringList{"press " + at(4000, 4000), "release " + at(28000, 28000)};
        // Past the device's range: kept on the chosen monitor, never on its neighbour.
        QTest::addRow("%s: out of range", name.constData())
            << m << "raw:DOWN,40000,-100,0 wait:20 raw:UP,40000,-100,0"
            << QStringList{"press " + at(40000, -100), "release " + at(40000, -100)};
    }
}

void TestTouchOnDesktop::gesturesLandAtTheScaledPixelOnEachMonitor()
{
    QFETCH(int, monitor);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    if (!m_dashboard->findChild<ToggleSwitch*>(QStringLiteral("hdmiTouchSwitch"))->isChecked())
        QVERIFY(switchOn(true));

    PointerRecorder& recorder = *m_recorders[size_t(monitor)];
    m_touchScreens->choose(recorder.screen()->name());
    QCOMPARE(m_touchScreens->target()->current()->name, recorder.screen()->name());

    QVERIFY(m_emu->command("touch " + script));
    QTRY_VERIFY2_WITH_TIMEOUT(recorder.buttons.size() >= expected.size(),
                              qPrintable(recorder.buttons.join(u"; ")), 5000);
    QTest::qWait(100);
    QCOMPARE(recorder.buttons, expected);
    for (const auto& other : m_recorders)
        if (other.get() != &recorder)
            QCOMPARE(other->buttons, QStringList());
    if (script.startsWith(u"drag"))
        QVERIFY2(recorder.moves > 0, "the drag moved nothing");
}

void TestTouchOnDesktop::theSettingsPanelListsTheMonitors()
{
    m_dashboard->settingsIconClicked();
    SettingsPanel* settings = m_dashboard->settingsPanel();
    QVERIFY(settings);
    QComboBox* choice = settings->touchScreenButton();
    QCOMPARE(choice->accessibleName(), u"Touch screen"_qs);
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(choice->count(), screens.size());
    for (int i = 0; i < screens.size(); ++i)
        QCOMPARE(choice->itemData(i).toString(), screens[i]->name());
    // Picking one there aims the touches at it.
    const int last = choice->count() - 1;
    choice->setCurrentIndex(last);
    emit choice->activated(last);
    QCOMPARE(m_touchScreens->target()->current()->name, screens.last()->name());
}

// A monitor plugged in while touch is on: the panel lists it, touches stay where they were
// until the user picks it. (sway 1.7 can neither unplug a monitor nor place a new window on the
// new one from here; the fallback to the primary is checked in the unit tests.)
void TestTouchOnDesktop::aMonitorPluggedInWhileTouchIsOnCanBeChosen()
{
    if (qEnvironmentVariableIsEmpty("SWAYSOCK"))
        QSKIP("needs a compositor that can add a monitor at run time (sway)");
    const qsizetype before = QGuiApplication::screens().size();
    const std::optional<DesktopMonitor> target = m_touchScreens->target()->current();
    QVERIFY(target);
    QCOMPARE(QProcess::execute(QStringLiteral("swaymsg"), {"create_output"}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), before + 1, 5000);
    QScreen* added = QGuiApplication::screens().last();
    QCOMPARE(m_touchScreens->target()->current(), target);
    QCOMPARE(m_dashboard->settingsPanel()->touchScreenButton()->count(), before + 1);

    m_touchScreens->choose(added->name());
    QCOMPARE(m_touchScreens->target()->current()->name, added->name());
}

QTEST_MAIN(TestTouchOnDesktop)
#include "tst_touchondesktop.moc"

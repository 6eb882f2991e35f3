// The real dashboard and its touch side from the composition root, against the device emulator at
// 127.0.0.2, on a GNOME or KDE Plasma Wayland desktop (headless mutter or KWin with the portals),
// one monitor or two, at scale 1, 2 or 1.5: the touch switch's first turn-on brings the desktop's
// consent dialog, answered here through AT-SPI as a user would, and from then on the device's
// gestures reach a window of this test on the monitor chosen as "Touch screen", through the
// RemoteDesktop portal, as the same clicks at the scaled logical pixel.
#include "Doubles.h"
#include "EmulatorProcess.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "base/Diagnostics.h"
#include "toolkit/ToggleSwitch.h"
#include "touchback/DesktopMonitors.h"
#include "touchback/MouseSimulate.h"
#include "touchback/PortalStreamMapping.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <cmath>

namespace {

const QString kDevice = QStringLiteral("127.0.0.2");
// The touch path logs from its own thread.
QMutex g_logMutex;
QStringList g_touchLog;
bool g_recording = false;

void recordTouchbackLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    QMutexLocker lock(&g_logMutex);
    if (g_recording && context.category && QByteArrayView(context.category) == "pellora.touchback")
        g_touchLog.append(message);
}

qsizetype logged(const QString& text)
{
    QMutexLocker lock(&g_logMutex);
    return g_touchLog.filter(text).size();
}

// A plain window (a widget would get Qt's double-click event in place of the second press) that
// fills the monitor and records its left button as "press x,y", the pixel that holds the point.
class PointerRecorder final : public QRasterWindow {
public:
    QStringList buttons;
    int moves = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan);
    }
    void mousePressEvent(QMouseEvent* e) override { record(u"press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { record(u"release", e); }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }

private:
    void record(QStringView what, QMouseEvent* e)
    {
        if (e->button() == Qt::LeftButton)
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

// Whether the session's portal shares the whole workspace (KDE) or one monitor (GNOME, the
// first: the consent picks it).
bool sharesEveryMonitor()
{
    return portalDialectFor(qEnvironmentVariable("XDG_CURRENT_DESKTOP")) ==
           PortalDialect::KdeWorkspace;
}

} // namespace

class TestTouchOnPortal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PELLORA_PORTAL_CONSENT_TOOL"))
            QSKIP("needs tests/harness/with-mutter --portal");
        setPrintLineSink([](const QString&) {});
        g_recording = true;
        m_previousHandler = qInstallMessageHandler(recordTouchbackLog);

        m_emu = std::make_unique<EmulatorProcess>(QStringList{"--address", kDevice, "--no-announce",
                                                              "--stdin-commands", "--touch-delay",
                                                              "0", "--touch-interval", "20"});
        QVERIFY2(m_emu->start(), qPrintable(m_emu->error()));

        for (QScreen* screen : QGuiApplication::screens()) {
            auto recorder = std::make_unique<PointerRecorder>();
            recorder->setScreen(screen);
            recorder->setGeometry(screen->geometry());
            recorder->showFullScreen();
            QVERIFY(QTest::qWaitForWindowExposed(recorder.get()));
            m_recorders.push_back(std::move(recorder));
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            std::all_of(m_recorders.begin(), m_recorders.end(),
                        [](const auto& r) { return r->geometry() == r->screen()->geometry(); }),
            5000);

        AppServices services = m_doubles.services();
        const AppServices real = defaultAppServices();
        services.makeTouchReceiver = real.makeTouchReceiver;
        services.makeTouchbackRequester = real.makeTouchbackRequester;
        services.touchScreens = m_touchScreens = real.touchScreens;
        m_dashboard.reset(makeDashboard(services));
        QVERIFY(m_dashboard);
        m_dashboard->pairWith(kDevice, QStringLiteral("7F000002"), QStringLiteral("Lobby Panel"));
    }
    void cleanupTestCase()
    {
        m_dashboard.reset();
        m_recorders.clear();
        if (m_emu && QTest::currentTestFailed())
            qWarning().noquote() << "emulator log:\n" << m_emu->log();
        m_emu.reset();
        if (m_previousHandler)
            qInstallMessageHandler(m_previousHandler);
        g_recording = false;
        setPrintLineSink(nullptr);
    }

    // At start the app names the backend, and asks the desktop nothing yet.
    void thePortalIsChosenAndNothingIsAskedAtStart()
    {
        QTRY_COMPARE(logged(u"Touch input goes to the desktop through "_qs), 1);
        QCOMPARE(logged(u"Touch input goes to the desktop through the RemoteDesktop portal"_qs), 1);
        QCOMPARE(logged(u"Asking the desktop"_qs), 0);
    }

    // The first turn-on asks; the user shares the monitor, and touch reaches it.
    void theFirstTurnOnAsksTheDesktop()
    {
        QProcess consent;
        consent.setProcessChannelMode(QProcess::ForwardedChannels);
        consent.start(qEnvironmentVariable("PELLORA_PORTAL_CONSENT_TOOL"), {"share", "0"});
        QVERIFY(switchOn(true));
        QTRY_COMPARE(logged(u"Asking the desktop"_qs), 1);
        QTRY_COMPARE_WITH_TIMEOUT(consent.state(), QProcess::NotRunning, 40000);
        QCOMPARE(consent.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(logged(u"Remote control of the pointer started"_qs), 1, 10000);
        // A headless seat gets its pointer with the first event of a virtual device, and the
        // window can take clicks once the pointer has come to it.
        // The first motion brings the pointer and reaches no window.
        PointerRecorder& primary = recorderOf(QGuiApplication::primaryScreen());
        for (int i = 0; i < 25 && primary.moves == 0; ++i) {
            QVERIFY(m_emu->command(QStringLiteral("touch raw:MOVE,%1,16384,0").arg(16000 + i)));
            QTest::qWait(200);
        }
        QVERIFY(primary.moves > 0);
    }

    // The gesture table on each monitor chosen as the touch screen, the primary first. GNOME
    // shares the one monitor picked in its dialog: a touch screen it does not show gets nothing,
    // and the window says so, with what to do.
    void gesturesLandAtTheScaledPixelOnTheTouchScreen_data()
    {
        QTest::addColumn<int>("monitor");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int m = 0; m < screens.size(); ++m) {
            const double scale = screens[m]->devicePixelRatio();
            const QSize size = (QSizeF(screens[m]->size()) * scale).toSize();
            const QByteArray name = screens[m]->name().toUtf8();
            const auto on = [&](int x, int y) {
                return at(x, y, size, scale);
            };
            const bool shown =
                sharesEveryMonitor() || screens[m] == QGuiApplication::primaryScreen();
            const auto expect = [&](QStringList seen) {
                return shown ? seen : QStringList();
            };
            QTest::addRow("%s: tap", name.constData())
                << m << "tap:16384,8192"
                << expect({"press " + on(16384, 8192), "release " + on(16384, 8192)});
            // Two clicks, not three: the second touch's press and the double click's last
            // release.
            QTest::addRow("%s: double tap", name.constData())
                << m << "doubletap:8000,24000"
                << expect({"press " + on(8000, 24000), "release " + on(8000, 24000),
                           "press " + on(8000, 24000), "release " + on(8000, 24000)});
            QTest::addRow("%s: drag", name.constData())
                << m << "drag:4000,4000:28000,28000"
                << expect({"press " + on(4000, 4000), "release " + on(28000, 28000)});
            // Past the device's range: kept on the chosen monitor, never on its neighbour.
            QTest::addRow("%s: out of range", name.constData())
                << m << "raw:DOWN,40000,-100,0 wait:20 raw:UP,40000,-100,0"
                << expect({"press " + on(40000, -100), "release " + on(40000, -100)});
        }
    }
    void gesturesLandAtTheScaledPixelOnTheTouchScreen()
    {
        QFETCH(int, monitor);
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        PointerRecorder& recorder = *m_recorders[size_t(monitor)];
        m_touchScreens->choose(recorder.screen()->name());
        // Gestures must not pair up across rows into a double click.
        QTest::qWait(int(MouseSimulate::doubleClickWindowMs) + 50);
        for (const auto& r : m_recorders)
            r->buttons.clear();
        QVERIFY(m_emu->command("touch " + script));
        if (expected.isEmpty()) {
            QTest::qWait(500);
            auto* headline = m_dashboard->findChild<QLabel*>(u"deviceHDMIMainLabel"_qs);
            auto* subline = m_dashboard->findChild<QLabel*>(u"deviceHDMISubLabel"_qs);
            QCOMPARE(headline->text(), u"Touch is blocked"_qs);
            QVERIFY2(subline->text().contains(u"is not the touch screen"_qs),
                     qPrintable(subline->text()));
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(recorder.buttons.size() >= expected.size(),
                                      qPrintable(recorder.buttons.join(u"; ")), 5000);
            QTest::qWait(100);
            QCOMPARE(recorder.buttons, expected);
        }
        for (const auto& other : m_recorders)
            if (other.get() != &recorder)
                QCOMPARE(other->buttons, QStringList());
        if (!expected.isEmpty() && script.startsWith(u"drag"))
            QVERIFY2(recorder.moves > 0, "the drag moved nothing");
    }

    // Off and on again: the session is kept for the run, so the desktop is not asked again.
    void theSessionIsKeptForTheRun()
    {
        QVERIFY(switchOn(false));
        QVERIFY(switchOn(true));
        QTest::qWait(300);
        QCOMPARE(logged(u"Asking the desktop"_qs), 1);
        m_touchScreens->choose(std::nullopt);
        PointerRecorder& primary = recorderOf(QGuiApplication::primaryScreen());
        primary.buttons.clear();
        QVERIFY(m_emu->command("touch tap:16384,8192"));
        QTRY_COMPARE_WITH_TIMEOUT(primary.buttons.size(), 2, 5000);
    }

private:
    // Clicks the dashboard's touch switch and waits for the emulator to hear the request.
    bool switchOn(bool on)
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

    PointerRecorder& recorderOf(const QScreen* screen)
    {
        for (const auto& r : m_recorders)
            if (r->screen() == screen)
                return *r;
        return *m_recorders.front();
    }

    QtMessageHandler m_previousHandler = nullptr;
    std::unique_ptr<EmulatorProcess> m_emu;
    std::vector<std::unique_ptr<PointerRecorder>> m_recorders;
    std::shared_ptr<TouchScreenChoice> m_touchScreens;
    AppDoubles m_doubles;
    std::unique_ptr<Dashboard> m_dashboard;
};

QTEST_MAIN(TestTouchOnPortal)
#include "tst_touchonportal.moc"

// The real dashboard and its touch side from the composition root, against the device emulator at
// 127.0.0.2, on a GNOME Wayland desktop (headless mutter with the portals): the touch switch's
// first turn-on brings the desktop's consent dialog, answered here through AT-SPI as a user
// would, and from then on the device's gestures reach a window of this test through the
// RemoteDesktop portal, as the same clicks at the scaled pixel.
#include "Doubles.h"
#include "EmulatorProcess.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "base/Diagnostics.h"
#include "toolkit/ToggleSwitch.h"
#include "touchback/MouseSimulate.h"

#include <QGuiApplication>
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

// The pixel of a monitor of `size` that a device position lands on, kept on the monitor.
QString at(int x, int y, QSize size)
{
    const int px = std::clamp(int(std::floor(x / 32767.0 * size.width())), 0, size.width() - 1);
    const int py = std::clamp(int(std::floor(y / 32767.0 * size.height())), 0, size.height() - 1);
    return QStringLiteral("%1,%2").arg(px).arg(py);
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

        m_recorder.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&m_recorder));
        QTRY_COMPARE(m_recorder.size(), QGuiApplication::primaryScreen()->size());

        AppServices services = m_doubles.services();
        const AppServices real = defaultAppServices();
        services.makeTouchReceiver = real.makeTouchReceiver;
        services.makeTouchbackRequester = real.makeTouchbackRequester;
        m_dashboard.reset(makeDashboard(services));
        QVERIFY(m_dashboard);
        m_dashboard->pairWith(kDevice, QStringLiteral("7F000002"), QStringLiteral("Lobby Panel"));
    }
    void cleanupTestCase()
    {
        m_dashboard.reset();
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
        for (int i = 0; i < 25 && m_recorder.moves == 0; ++i) {
            QVERIFY(m_emu->command(QStringLiteral("touch raw:MOVE,%1,16384,0").arg(16000 + i)));
            QTest::qWait(200);
        }
        QVERIFY(m_recorder.moves > 0);
    }

    void gesturesLandAtTheScaledPixel_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected");
        const QSize size = QGuiApplication::primaryScreen()->size();
        const QString a = at(16384, 8192, size), b = at(8000, 24000, size);
        QTest::newRow("tap") << "tap:16384,8192" << QStringList{"press " + a, "release " + a};
        // Two clicks, not three: the second touch's press and the double click's last release.
        QTest::newRow("double tap")
            << "doubletap:8000,24000"
            << QStringList{"press " + b, "release " + b, "press " + b, "release " + b};
        QTest::newRow("drag") << "drag:4000,4000:28000,28000"
                              << QStringList{"press " + at(4000, 4000, size),
                                             "release " + at(28000, 28000, size)};
        // Past the device's range: kept on the monitor.
        QTest::newRow("out of range")
            << "raw:DOWN,40000,-100,0 wait:20 raw:UP,40000,-100,0"
            << QStringList{"press " + at(40000, -100, size), "release " + at(40000, -100, size)};
    }
    void gesturesLandAtTheScaledPixel()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        // Gestures must not pair up across rows into a double click.
        QTest::qWait(int(MouseSimulate::doubleClickWindowMs) + 50);
        m_recorder.buttons.clear();
        QVERIFY(m_emu->command("touch " + script));
        QTRY_VERIFY2_WITH_TIMEOUT(m_recorder.buttons.size() >= expected.size(),
                                  qPrintable(m_recorder.buttons.join(u"; ")), 5000);
        QTest::qWait(100);
        QCOMPARE(m_recorder.buttons, expected);
    }

    // Off and on again: the session is kept for the run, so the desktop is not asked again.
    void theSessionIsKeptForTheRun()
    {
        QVERIFY(switchOn(false));
        QVERIFY(switchOn(true));
        QTest::qWait(300);
        QCOMPARE(logged(u"Asking the desktop"_qs), 1);
        m_recorder.buttons.clear();
        QVERIFY(m_emu->command("touch tap:16384,8192"));
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.buttons.size(), 2, 5000);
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

    QtMessageHandler m_previousHandler = nullptr;
    std::unique_ptr<EmulatorProcess> m_emu;
    PointerRecorder m_recorder;
    AppDoubles m_doubles;
    std::unique_ptr<Dashboard> m_dashboard;
};

QTEST_MAIN(TestTouchOnPortal)
#include "tst_touchonportal.moc"

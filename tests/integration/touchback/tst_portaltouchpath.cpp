// Touch events through MouseSimulate and the RemoteDesktop portal backend to a real GNOME
// compositor (headless mutter, two monitors), seen by a Wayland window of this test on the
// second monitor. The desktop's consent dialog is answered through AT-SPI by the harness's
// portal-consent tool.
#include "base/Diagnostics.h"
#include "touchback/MouseSimulate.h"
#include "touchback/PortalMouseEventSink.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The monitor the consent picks: the first logical monitor, the primary, 1280x1024. mutter opens
// the test's window there, and a Wayland client cannot place its window elsewhere.
constexpr int targetMonitorRow = 0;
const QSize targetMonitor(1280, 1024);
// What MouseSimulate scales onto: the main screen, the same.
const QSizeF primaryScreen(1280, 1024);

// What the pointer does in this window, as Wayland delivers it.
struct Seen {
    QEvent::Type type;
    QPointF position;
    std::chrono::steady_clock::time_point when = std::chrono::steady_clock::now();
};

class RecordingWindow final : public QRasterWindow {
public:
    QList<Seen> seen;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
    }
    void mousePressEvent(QMouseEvent* e) override { record(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { record(e); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            record(e);
    }

private:
    void record(QMouseEvent* e)
    {
        if (e->button() == Qt::LeftButton || e->type() == QEvent::MouseMove)
            seen.append({e->type(), e->position()});
    }
};

QString describe(const QList<Seen>& seen)
{
    QStringList out;
    for (const Seen& s : seen)
        out.append(QStringLiteral("%1@%2,%3")
                       .arg(s.type == QEvent::MouseButtonPress     ? "press"
                            : s.type == QEvent::MouseButtonRelease ? "release"
                                                                   : "drag")
                       .arg(s.position.x())
                       .arg(s.position.y()));
    return out.join(u' ');
}

// Where a device position lands on the target monitor.
QPointF onTarget(double x, double y)
{
    return {x / 32767.0 * targetMonitor.width(), y / 32767.0 * targetMonitor.height()};
}

} // namespace

class TestPortalTouchPath : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("PELLORA_PORTAL_CONSENT_TOOL"))
            QSKIP("needs tests/harness/with-mutter --portal");
        setPrintLineSink([](const QString&) {});
        const QList<QScreen*> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        QScreen* target = nullptr;
        for (QScreen* screen : screens)
            if (screen->geometry().size() == targetMonitor)
                target = screen;
        QVERIFY(target);

        m_sink = std::make_shared<PortalMouseEventSink>(QDBusConnection::sessionBus());
        m_sink->setTargetMonitor({target->name(), target->geometry()});
        QVERIFY(consent({"share", QString::number(targetMonitorRow)}));
        // Touch is turned on: the session (and the desktop's dialog) starts now, not before.
        QCOMPARE(m_sink->state(), PortalMouseEventSink::State::Idle);
        m_sink->touchWanted();
        QVERIFY(settles(*m_sink));
        QVERIFY2(m_sink->reach().reachable, qPrintable(m_sink->reach().reason));
        QCOMPARE(m_sink->stream()->size, targetMonitor);
        QCOMPARE(m_sink->stream()->position, QPoint(0, 0));
        m_simulate = std::make_unique<MouseSimulate>(m_sink, [] { return primaryScreen; });

        m_window.setScreen(target);
        m_window.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        QTRY_COMPARE(m_window.size(), targetMonitor);
    }
    void cleanupTestCase() { setPrintLineSink(nullptr); }

    // Each touch event's effect in the window: presses and releases at the position scaled onto
    // the chosen monitor. Wayland counts clicks by time, so a double tap arrives as exactly two
    // clicks; a position past the device's range stays on the monitor, at its edge.
    void eventStreams_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("seen");
        const auto at = [](const char* what, QPointF p) {
            return QStringLiteral("%1@%2,%3").arg(what).arg(p.x()).arg(p.y());
        };
        const QPointF middle = onTarget(16384, 16384), near = onTarget(16390, 16390);
        QTest::newRow("tap") << QStringList{"DOWN,16384,16384", "UP,16384,16384"}
                             << QStringList{at("press", middle), at("release", middle)};
        QTest::newRow("double tap: two clicks")
            << QStringList{"DOWN,16384,16384", "UP,16384,16384", "DOWN,16390,16390",
                           "UP,16390,16390"}
            << QStringList{at("press", middle), at("release", middle), at("press", near),
                           at("release", near)};
        QTest::newRow("drag") << QStringList{"DOWN,8192,8192", "MOVE,12288,10240",
                                             "MOVE,16384,12288", "UP,20480,14336"}
                              << QStringList{at("press", onTarget(8192, 8192)),
                                             at("drag", onTarget(12288, 10240)),
                                             at("drag", onTarget(16384, 12288)),
                                             at("drag", onTarget(20480, 14336)) + " " +
                                                 at("release", onTarget(20480, 14336))};
        QTest::newRow("out of range: kept on the monitor")
            << QStringList{"DOWN,40000,-5000", "UP,40000,-5000"}
            << QStringList{"press@1279,0", "release@1279,0"};
        QTest::newRow("bottom-right corner: the monitor's last pixel")
            << QStringList{"DOWN,32767,32767", "UP,32767,32767"}
            << QStringList{"press@1279,1023", "release@1279,1023"};
    }
    void eventStreams()
    {
        QFETCH(QStringList, events);
        QFETCH(QStringList, seen);
        // Away from the last row's positions, so each row starts from a known place.
        post("MOVE,1000,30000");
        QTest::qWait(300);
        m_window.seen.clear();
        for (qsizetype i = 0; i < events.size(); ++i) {
            const QStringList fields = events[i].split(u',');
            m_simulate->initiateMouseEvent(fields[0], fields[1], fields[2], 0);
            QTRY_COMPARE_WITH_TIMEOUT(roughly(describe(m_window.seen)), roughly(seen[i]), 3000);
            m_window.seen.clear();
        }
        // Nothing comes late.
        QTest::qWait(150);
        QCOMPARE(describe(m_window.seen), QString());
        m_window.seen.clear();
    }

    // Events count in the target monitor's device pixels; the stream is in the desktop's logical
    // pixels. At a scale of 2 the monitor has twice the pixels of its stream.
    void devicePixelsScaleOntoTheStream()
    {
        const DesktopMonitor before = m_sink->targetMonitor();
        m_sink->setTargetMonitor({before.name, QRect(QPoint(0, 0), targetMonitor * 2), 2.0});
        m_window.seen.clear();
        m_sink->post({MouseEventType::LeftMouseDown, QPointF(1000, 600)});
        m_sink->post({MouseEventType::LeftMouseUp, QPointF(1000, 600)});
        QTRY_COMPARE_WITH_TIMEOUT(roughly(describe(m_window.seen)),
                                  QStringLiteral("press@500,300 release@500,300"), 3000);
        m_sink->setTargetMonitor(before);
        m_window.seen.clear();
    }

    // A touch screen that the shared monitor is not: its touches are dropped, not sent onto the
    // shared one, and the reach says so until the touch screen is the shared one again.
    void aTouchScreenTheStreamDoesNotShowIsNotReachable()
    {
        const DesktopMonitor before = m_sink->targetMonitor();
        QStringList heard;
        m_sink->setReachListener([&](const TouchReach& reach) { heard.append(reach.reason); });
        m_sink->setTargetMonitor({QStringLiteral("Meta-1"), QRect(1280, 0, 1280, 720), 1.0});
        QVERIFY(!m_sink->reach().reachable);
        QVERIFY2(m_sink->reach().reason.contains(u"is not the touch screen"),
                 qPrintable(m_sink->reach().reason));
        m_window.seen.clear();
        m_sink->post({MouseEventType::LeftMouseDown, QPointF(100, 100)});
        m_sink->post({MouseEventType::LeftMouseUp, QPointF(100, 100)});
        QTest::qWait(300);
        QCOMPARE(describe(m_window.seen), QString());
        m_sink->setTargetMonitor(before);
        QVERIFY(m_sink->reach().reachable);
        QCOMPARE(heard.size(), 2);
        m_sink->setReachListener(nullptr);
    }

    // The monitor picked in the dialog is the one the session drives: the second, right of the
    // primary, with its own size.
    void secondMonitorPickedInTheDialog()
    {
        PortalMouseEventSink second(QDBusConnection::sessionBus());
        QVERIFY(consent({"share", "1"}));
        second.touchWanted();
        QVERIFY(settles(second));
        QCOMPARE(second.state(), PortalMouseEventSink::State::Started);
        QCOMPARE(second.stream()->position, QPoint(1280, 0));
        QCOMPARE(second.stream()->size, QSize(1280, 720));
    }

    // The user presses Cancel: touch cannot reach the desktop, and the reason says so.
    void consentRefusedIsNotReachable()
    {
        PortalMouseEventSink refused(QDBusConnection::sessionBus());
        QStringList heard;
        refused.setReachListener([&](const TouchReach& reach) { heard.append(reach.reason); });
        QVERIFY(consent({"cancel"}));
        refused.touchWanted();
        QVERIFY(settles(refused));
        QCOMPARE(refused.state(), PortalMouseEventSink::State::Ended);
        QCOMPARE(heard.size(), 1);
        QVERIFY2(
            heard[0].startsWith("Touches cannot reach the desktop: remote control was not allowed"),
            qPrintable(heard[0]));
        QVERIFY(!refused.reach().reachable);
        m_window.seen.clear();
        refused.post({MouseEventType::LeftMouseDown, QPointF(100, 100)});
        QTest::qWait(200);
        QCOMPARE(describe(m_window.seen), QString());
    }

    // Shared without "Allow remote interaction": the session has no pointer, so touch cannot
    // reach the desktop either.
    void consentWithoutRemoteInteractionIsNotReachable()
    {
        PortalMouseEventSink viewOnly(QDBusConnection::sessionBus());
        QVERIFY(consent({"share", QString::number(targetMonitorRow), "--view-only"}));
        viewOnly.touchWanted();
        QVERIFY(settles(viewOnly));
        QVERIFY(!viewOnly.reach().reachable);
        QVERIFY2(viewOnly.reach().reason.contains("allow remote interaction"),
                 qPrintable(viewOnly.reach().reason));
    }

    // 1000 events a second from the touch thread, as a device streams them, for 3 s: gestures of
    // a press, 48 moves and a release. The portal takes some 2 ms a call, so motions queue;
    // a queued one is overtaken by the next, but no press or release is lost, each lands at its
    // own position, and the pointer ends where the stream ended within one call. Last: on
    // mutter 43, a session opened after this flood and another one may never answer.
    void aFastStreamKeepsEveryButtonAtItsPlace()
    {
        post("MOVE,1000,30000");
        QTest::qWait(300);
        m_window.seen.clear();
        const quint64 coalescedBefore = m_sink->coalescedMotions();
        QStringList buttons;
        std::vector<MouseEvent> events;
        for (int gesture = 0; gesture < 60; ++gesture) {
            const QPointF from(100 + gesture * 17, 100 + gesture * 11);
            events.push_back({MouseEventType::LeftMouseDown, from});
            for (int i = 1; i <= 48; ++i)
                events.push_back({MouseEventType::LeftMouseDragged, from + QPointF(i * 3, i * 2)});
            const QPointF to = from + QPointF(150, 100);
            events.push_back({MouseEventType::LeftMouseUp, to});
            buttons << QStringLiteral("press@%1,%2").arg(from.x()).arg(from.y())
                    << QStringLiteral("release@%1,%2").arg(to.x()).arg(to.y());
        }
        // The stream ends with a drag, so its last position shows in the window.
        const QPointF end(700, 500);
        events.push_back({MouseEventType::LeftMouseDown, QPointF(600, 400)});
        for (int i = 1; i <= 48; ++i)
            events.push_back({MouseEventType::LeftMouseDragged,
                              QPointF(600, 400) + (end - QPointF(600, 400)) * (i / 48.0)});
        buttons << QStringLiteral("press@600,400");

        std::atomic<bool> posted = false;
        std::thread touchThread([&] {
            const auto start = std::chrono::steady_clock::now();
            for (size_t i = 0; i < events.size(); ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * i));
                m_sink->post(events[i]);
            }
            posted = true;
        });
        // The posts are handed to the sink's thread, this one: its loop turns meanwhile.
        QVERIFY(QTest::qWaitFor([&] { return posted.load(); }, 20000));
        touchThread.join();
        const auto sent = std::chrono::steady_clock::now();
        QTRY_VERIFY_WITH_TIMEOUT(!m_window.seen.isEmpty() &&
                                     roughly(describe({m_window.seen.last()})) ==
                                         QStringLiteral("drag@%1,%2").arg(end.x()).arg(end.y()),
                                 3000);
        const double settledMs =
            std::chrono::duration<double, std::milli>(m_window.seen.last().when - sent).count();
        QStringList seenButtons;
        for (const Seen& s : m_window.seen)
            if (s.type != QEvent::MouseMove)
                seenButtons << roughly(describe({s}));
        const quint64 coalesced = m_sink->coalescedMotions() - coalescedBefore;
        qInfo().noquote() << QStringLiteral(
                                 "1000 events/s for %1 ms: %2 presses and releases sent, %3 seen "
                                 "at their place, %4 motions overtaken, the last position %5 ms "
                                 "after the stream")
                                 .arg(events.size())
                                 .arg(buttons.size())
                                 .arg(seenButtons.size())
                                 .arg(coalesced)
                                 .arg(settledMs, 0, 'f', 1);
        QCOMPARE(seenButtons, buttons);
        // Within one call: one portal round trip after the last post (some 2-4 ms; a busy
        // machine gets a margin).
        QVERIFY2(settledMs < 50, qPrintable(QString::number(settledMs)));
        m_sink->post({MouseEventType::LeftMouseUp, end});
        QTest::qWait(200);
        m_window.seen.clear();
    }

private:
    // The session has started or ended, within the time a dialog takes to come and be answered.
    static bool settles(const PortalMouseEventSink& sink)
    {
        return QTest::qWaitFor(
            [&] { return sink.state() != PortalMouseEventSink::State::Starting; }, 40000);
    }
    // Answers the next consent dialog, in the background.
    bool consent(const QStringList& arguments)
    {
        m_consent = std::make_unique<QProcess>();
        m_consent->setProcessChannelMode(QProcess::ForwardedChannels);
        m_consent->start(qEnvironmentVariable("PELLORA_PORTAL_CONSENT_TOOL"), arguments);
        return m_consent->waitForStarted();
    }
    void post(const QString& event)
    {
        const QStringList fields = event.split(u',');
        m_simulate->initiateMouseEvent(fields[0], fields[1], fields[2], 0);
    }
    // Wayland carries positions in 1/256 pixel steps; compare to a whole pixel.
    static QString roughly(const QString& text)
    {
        if (text.isEmpty())
            return text;
        QStringList out;
        for (const QString& item : text.split(u' ')) {
            const qsizetype at = item.indexOf(u'@');
            const QStringList xy = item.mid(at + 1).split(u',');
            out.append(QStringLiteral("%1@%2,%3")
                           .arg(item.left(at))
                           .arg(qRound(xy.value(0).toDouble()))
                           .arg(qRound(xy.value(1).toDouble())));
        }
        return out.join(u' ');
    }

    std::unique_ptr<QProcess> m_consent;
    RecordingWindow m_window;
    std::shared_ptr<PortalMouseEventSink> m_sink;
    std::unique_ptr<MouseSimulate> m_simulate;
};

QTEST_MAIN(TestPortalTouchPath)
#include "tst_portaltouchpath.moc"

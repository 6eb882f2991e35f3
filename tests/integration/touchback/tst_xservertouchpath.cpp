// Datagrams from the paired device, through the receiver, MouseSimulate and the XTEST backend,
// to a real X server (Xvfb), seen there by a second X client.
#include "XRawEventListener.h"
#include "base/Diagnostics.h"
#include "touchback/DesktopMonitors.h"
#include "touchback/SystemTouchRoutes.h"
#include "touchback/TouchPath.h"
#include "touchback/XTestMouseEventSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QUdpSocket>
#include <mutex>

namespace {

const QHostAddress device(QStringLiteral("127.0.0.2"));
// The touch thread logs, the test reads: both under the lock.
std::mutex g_logMutex;
QStringList* g_log = nullptr;

void recordTouchbackLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard lock(g_logMutex);
    if (g_log && context.category && QByteArrayView(context.category) == "pellora.touchback")
        g_log->append(message);
}

void recordLogInto(QStringList* log)
{
    std::lock_guard lock(g_logMutex);
    g_log = log;
}

const QHostAddress stranger(QStringLiteral("127.0.0.3"));

// Hears the receiver's starts, as the dashboard does.
class PairedHost final {
public:
    void watch(TouchReceiver& receiver)
    {
        QObject::connect(&receiver, &TouchReceiver::started, [this] { started = true; });
    }
    bool started = false;
};

} // namespace

class TestXServerTouchPath : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        setPrintLineSink([](const QString&) {});
        const QString error = m_listener.open();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_listener.xtestPointerId() >= 0);
        m_screen = m_listener.screenSize();

        // The second run scales Qt by 2: points must become device pixels on the way to X.
        const double expectedRatio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                         ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                         : 1.0;
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), expectedRatio);
        QCOMPARE(QGuiApplication::primaryScreen()->size(), m_screen / expectedRatio);
        QCOMPARE(primaryDesktopMonitor()->geometry, QRect(QPoint(0, 0), m_screen));
    }
    void init()
    {
        // Wired as the app wires it: the X backend, aimed at the primary monitor.
        m_receiver = std::make_unique<TouchPath>(
            [] { return std::shared_ptr<MouseEventSink>(XTestMouseEventSink::open()); },
            m_screens.target(), std::make_shared<SystemTouchRoutes>());
        m_host.watch(*m_receiver);
        m_receiver->setTouchWindow(QStringLiteral("127.0.0.2"));
        m_receiver->start();
        QVERIFY(m_host.started);
        m_listener.take();
    }
    void cleanup()
    {
        // A last move from the device marks the end: nothing else may follow the test's events.
        QCOMPARE(buttons(deliver(device, "MOVE,1000,1000,0", 0, pixelAt(1000, 1000))), QString());
        m_receiver.reset();
    }
    void cleanupTestCase() { setPrintLineSink(nullptr); }

    void pressAndReleaseAtTheScaledPosition_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QPointF>("fractionOfScreen");
        QTest::newRow("half across, a quarter down") << 16384 << 8192 << QPointF(0.5, 0.25);
        QTest::newRow("three quarters") << 24576 << 24576 << QPointF(0.75, 0.75);
        QTest::newRow("top-left corner") << 0 << 0 << QPointF(0, 0);
        QTest::newRow("bottom-right corner, kept on screen by X")
            << 32767 << 32767 << QPointF(1, 1);
    }
    void pressAndReleaseAtTheScaledPosition()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QPointF, fractionOfScreen);
        const QPoint expected(
            qMin(int(m_screen.width() * fractionOfScreen.x()), m_screen.width() - 1),
            qMin(int(m_screen.height() * fractionOfScreen.y()), m_screen.height() - 1));

        QCOMPARE(buttons(deliver(device, QStringLiteral("DOWN,%1,%2,0").arg(x).arg(y).toUtf8(), 1,
                                 expected)),
                 "press1");
        QCOMPARE(m_listener.pointer(), expected);
        QCOMPARE(buttons(deliver(device, QStringLiteral("UP,%1,%2,0").arg(x).arg(y).toUtf8(), 1,
                                 expected)),
                 "release1");
        QCOMPARE(m_listener.pointer(), expected);
    }

    // Each datagram's effect at the X server. X clients count presses by time, so a double tap
    // must reach X as exactly two press/release pairs, or toolkits see a triple click.
    void tapSequences_data()
    {
        QTest::addColumn<QStringList>("datagrams");
        QTest::addColumn<QStringList>("buttonsSeen");
        QTest::newRow("tap") << QStringList{"DOWN,16384,16384", "UP,16384,16384"}
                             << QStringList{"press1", "release1"};
        QTest::newRow("drag") << QStringList{"DOWN,8192,8192", "MOVE,12288,10240",
                                             "MOVE,16384,12288", "UP,20480,14336"}
                              << QStringList{"press1", "", "", "release1"};
        QTest::newRow("double tap") << QStringList{"DOWN,16384,16384", "UP,16384,16384",
                                                   "DOWN,16390,16390", "UP,16390,16390"}
                                    << QStringList{"press1", "release1", "press1", "release1"};
        QTest::newRow("three quick taps: click, double click, click")
            << QStringList{"DOWN,16384,16384", "UP,16384,16384",   "DOWN,16390,16390",
                           "UP,16390,16390",   "DOWN,16384,16384", "UP,16384,16384"}
            << QStringList{"press1", "release1", "press1", "release1", "press1", "release1"};
        // The second touch's DOWN datagram lost: the double click alone makes the second click.
        QTest::newRow("double tap without its second touch down")
            << QStringList{"DOWN,16384,16384", "UP,16384,16384", "UP,16390,16390"}
            << QStringList{"press1", "release1", "press1 release1"};
        QTest::newRow("touch, drag and lift near the last tap: the drag ends there")
            << QStringList{"DOWN,16384,16384", "UP,16384,16384", "DOWN,16000,16000",
                           "MOVE,16200,16200", "UP,16390,16390"}
            << QStringList{"press1", "release1", "press1", "", "release1"};
    }
    void tapSequences()
    {
        QFETCH(QStringList, datagrams);
        QFETCH(QStringList, buttonsSeen);
        QCOMPARE(datagrams.size(), buttonsSeen.size());
        for (qsizetype i = 0; i < datagrams.size(); ++i) {
            const QStringList fields = datagrams[i].split(u',');
            const QPoint there = pixelAt(fields[1].toInt(), fields[2].toInt());
            const int expectedCount =
                buttonsSeen[i].isEmpty() ? 0 : int(buttonsSeen[i].count(u' ')) + 1;
            QCOMPARE(buttons(deliver(device, (datagrams[i] + ",0").toUtf8(), expectedCount, there)),
                     buttonsSeen[i]);
            QCOMPARE(m_listener.pointer(), there);
        }
        QVERIFY2(!m_listener.leftButtonDown(), "the left button is still held down at X");
    }

    void unpostablePositionIsDroppedWithOneLogLine()
    {
        QStringList log;
        recordLogInto(&log);
        const QtMessageHandler previous = qInstallMessageHandler(recordTouchbackLog);
        // Far past the X coordinate range, where a conversion to int would be undefined.
        const QList<RawPointerEvent> events =
            deliver(device, "DOWN,1e308,100,0", 0, m_listener.pointer());
        QTest::qWait(50);
        const QList<RawPointerEvent> late = m_listener.take();
        qInstallMessageHandler(previous);
        recordLogInto(nullptr);

        QVERIFY(events.isEmpty());
        QVERIFY(late.isEmpty());
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith("Dropped a mouse event at ("), qPrintable(log[0]));
    }

    void nothingFromAForeignSender()
    {
        const QPoint foreignPixel = pixelAt(4096, 28672);
        send(stranger, "DOWN,4096,28672,0");
        send(stranger, "UP,4096,28672,0");
        const QList<RawPointerEvent> events =
            deliver(device, "MOVE,28672,4096,0", 0, pixelAt(28672, 4096));
        QCOMPARE(buttons(events), QString());
        for (const RawPointerEvent& e : events)
            QVERIFY(e.motionTo != foreignPixel);
    }

private:
    // Presses and releases in order, as "press1 release1"; one not made by XTEST is marked.
    QString buttons(const QList<RawPointerEvent>& events) const
    {
        QStringList out;
        for (const RawPointerEvent& e : events) {
            QString text = e.kind == RawPointerEvent::Motion
                               ? QString()
                               : QStringLiteral("%1%2")
                                     .arg(e.kind == RawPointerEvent::Press ? "press" : "release")
                                     .arg(e.button);
            if (e.sourceId != m_listener.xtestPointerId())
                text += QStringLiteral("(not XTEST: device %1)").arg(e.sourceId);
            if (!text.isEmpty())
                out.append(text);
        }
        return out.join(u' ');
    }

    // The X pixel the app should reach for a device position: the pixel holding the point.
    QPoint pixelAt(int x, int y) const
    {
        return QPoint(int(x / 32767.0 * m_screen.width()), int(y / 32767.0 * m_screen.height()));
    }

    void send(const QHostAddress& from, const QByteArray& datagram)
    {
        QUdpSocket socket;
        QVERIFY(socket.bind(from, 0));
        QCOMPARE(
            socket.writeDatagram(datagram, QHostAddress::LocalHost, UdpTouchReceiver::touchPort),
            qint64(datagram.size()));
    }

    // Sends one datagram from `from` and collects what reaches the X server until `buttonEvents`
    // presses and releases have arrived and the pointer stands at `pointerAt`.
    QList<RawPointerEvent> deliver(const QHostAddress& from, const QByteArray& datagram,
                                   int buttonEvents, QPoint pointerAt)
    {
        send(from, datagram);
        QList<RawPointerEvent> events;
        const auto buttonCount = [&] {
            return std::count_if(events.begin(), events.end(), [](const RawPointerEvent& e) {
                return e.kind != RawPointerEvent::Motion;
            });
        };
        QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            events += m_listener.take();
            if (buttonCount() >= buttonEvents && m_listener.pointer() == pointerAt)
                break;
        }
        return events;
    }

    XRawEventListener m_listener;
    QSize m_screen;
    PairedHost m_host;
    TouchScreenChoice m_screens;
    std::unique_ptr<TouchPath> m_receiver;
};

QTEST_MAIN(TestXServerTouchPath)
#include "tst_xservertouchpath.moc"

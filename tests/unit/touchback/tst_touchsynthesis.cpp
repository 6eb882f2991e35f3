// Datagram parsing and MouseSimulate, driven by whole event streams with a recording sink, an
// injected clock and an injected sleep; how stale touches are told and dropped; plus the X
// backend's point-to-pixel conversion.
#include "base/Diagnostics.h"
#include "touchback/DesktopMonitors.h"
#include "touchback/MouseSimulate.h"
#include "touchback/PointerPosting.h"
#include "touchback/TouchDatagram.h"
#include "touchback/TouchFreshness.h"
#include "touchback/XTestMouseEventSink.h"

#include <QTest>
#include <cmath>
#include <limits>

namespace {

struct Step {
    qint64 atMs; // after the start of the stream
    QByteArray datagram;
};
using Steps = QList<Step>;

constexpr qint64 streamStart = 1'700'000'000'000;

// One ordered trace of everything the synthesizer does: posted events, sleeps, printed lines and
// touchback log lines.
QStringList* g_trace = nullptr;

QString number(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

class RecordingSink final : public MouseEventSink {
public:
    void post(const MouseEvent& event) override
    {
        static const char* const names[] = {"down", "up", "drag"};
        QString line = QStringLiteral("%1 %2,%3")
                           .arg(QLatin1String(names[int(event.type)]), number(event.position.x()),
                                number(event.position.y()));
        if (event.clickState)
            line += QStringLiteral(" cs%1").arg(*event.clickState);
        QVERIFY(event.button == MouseButton::Left);
        g_trace->append(line);
    }
};

void recordTouchbackLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (g_trace && context.category && QByteArrayView(context.category) == "pellora.touchback")
        g_trace->append(QStringLiteral("log: ") + message);
}

const QSizeF noScreen; // invalid: no main screen
// Points equal device units on this screen, so state-machine rows read in plain numbers.
const QSizeF unitScreen(32767, 32767);

} // namespace

Q_DECLARE_METATYPE(Steps)

class TestTouchSynthesis : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_trace.clear();
        g_trace = &m_trace;
        setPrintLineSink([this](const QString& line) { m_trace.append(line); });
        m_previousHandler = qInstallMessageHandler(recordTouchbackLog);
    }
    void cleanup()
    {
        qInstallMessageHandler(m_previousHandler);
        setPrintLineSink(nullptr);
        g_trace = nullptr;
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<qint64>("timeStamp");

        const auto ok = [](const char* name, QByteArray bytes, QStringList fields, qint64 ts) {
            QTest::newRow(name) << bytes << true << fields << ts;
        };
        const auto dropped = [](const char* name, QByteArray bytes) {
            QTest::newRow(name) << bytes << false << QStringList() << qint64(0);
        };
        ok("first event of two", "DOWN,500,250,17;MOVE,510,255,33", {"DOWN", "500", "250"}, 17);
        ok("no separator", "UP,1,2,3", {"UP", "1", "2"}, 3);
        ok("fields past the fourth ignored", "DOWN,1,2,3,4", {"DOWN", "1", "2"}, 3);
        ok("fields kept as text", "TAP, 7,x,9", {"TAP", " 7", "x"}, 9);
        ok("non-ASCII text is valid", "D\xC3\x96WN,1,2,3", {QStringLiteral("DÖWN"), "1", "2"}, 3);
        ok("a leading byte-order mark is no text",
           "\xEF\xBB\xBF"
           "DOWN,1,2,3",
           {"DOWN", "1", "2"}, 3);
        ok("a later one is",
           "DOWN,\xEF\xBB\xBF"
           "1,2,3",
           {"DOWN", QStringLiteral(u"\uFEFF1"), "2"}, 3);
        ok("negative timestamp", "DOWN,1,2,-5", {"DOWN", "1", "2"}, -5);
        ok("largest timestamp", "DOWN,1,2,9223372036854775807", {"DOWN", "1", "2"},
           std::numeric_limits<qint64>::max());
        ok("word timestamp reads 0", "DOWN,1,2,soon", {"DOWN", "1", "2"}, 0);
        ok("hex timestamp reads 0", "DOWN,1,2,0x10", {"DOWN", "1", "2"}, 0);
        ok("fractional timestamp reads 0", "DOWN,1,2,1.5", {"DOWN", "1", "2"}, 0);
        ok("overflowing timestamp reads 0", "DOWN,1,2,99999999999999999999", {"DOWN", "1", "2"}, 0);
        dropped("three fields", "DOWN,1,2");
        dropped("three fields before the separator", "DOWN,1,2;3");
        dropped("empty datagram", "");
        dropped("empty first event", ";DOWN,1,2,3");
        dropped("invalid byte", "DOWN,1,2,3\xFF");
        dropped("lone continuation byte", "\x80UP,1,2,3");
        dropped("overlong encoding", "DOWN,\xC0\xB1,2,3");
        dropped("encoded surrogate", "DOWN,1,2,3\xED\xA0\x80");
        dropped("truncated sequence", "DOWN,1,2,3\xE2\x82");
        dropped("invalid bytes after the separator", "DOWN,1,2,3;\xFF");
    }
    void parse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        QFETCH(QStringList, fields);
        QFETCH(qint64, timeStamp);

        const std::optional<TouchEvent> event = parseTouchDatagram(datagram);
        QCOMPARE(event.has_value(), accepted);
        if (!event)
            return;
        QCOMPARE((QStringList{event->event, event->xCoordinate, event->yCoordinate}), fields);
        QCOMPARE(event->timeStamp, timeStamp);
    }
    // The receiver's in-place parse accepts, splits and reads exactly as the text parse does.
    void parseInPlace_data() { parse_data(); }
    void parseInPlace()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, accepted);
        QFETCH(QStringList, fields);
        QFETCH(qint64, timeStamp);

        const std::optional<TouchEventBytes> event = parseTouchDatagramBytes(datagram);
        QCOMPARE(event.has_value(), accepted);
        if (!event)
            return;
        QCOMPARE((QStringList{fieldText(event->event), fieldText(event->xCoordinate),
                              fieldText(event->yCoordinate)}),
                 fields);
        QCOMPARE(event->timeStamp, timeStamp);
    }

    void eventStreams_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("trace");
        QTest::addColumn<int>("singleClickCount");
        QTest::addColumn<qint64>("mouseUpTime"); // after streamStart; -1: never set

        const QStringList doubleClickAt130x140{
            "down 130,140 cs1", "up 130,140 cs1", "sleep 1000us",
            "down 130,140 cs2", "up 130,140 cs2",
        };

        QTest::newRow("scaled to a 1440x900 screen, unrounded")
            << QSizeF(1440, 900) << Steps{{0, "DOWN,100,50,0"}}
            << QStringList{"down 4.394665364543596,1.3733329264198737", "::: Mouse Down"} << 0
            << qint64(-1);
        QTest::newRow("corners of a 1440x900 screen")
            << QSizeF(1440, 900) << Steps{{0, "DOWN,32767,32767,0"}, {0, "DOWN,0,0,0"}}
            << QStringList{"down 1440,900", "::: Mouse Down", "down 0,0", "::: Mouse Down"} << 0
            << qint64(-1);
        QTest::newRow("coordinates unclamped, fractions and signs read")
            << unitScreen << Steps{{0, "MOVE,40000,-2,0"}, {0, "MOVE,1.5,+3,0"}}
            << QStringList{"drag 40000,-2", "drag 1.5,3"} << 0 << qint64(-1);

        QTest::newRow("tap: press, release, armed")
            << unitScreen << Steps{{0, "DOWN,100,200,0"}, {40, "UP,100,200,0"}}
            << QStringList{"down 100,200", "::: Mouse Down", "up 100,200", "::: Mouse Up"} << 1
            << qint64(40);
        QTest::newRow("second release 801 ms later is a plain release")
            << unitScreen << Steps{{0, "UP,100,100,0"}, {801, "UP,100,100,0"}}
            << QStringList{"up 100,100", "::: Mouse Up", "up 100,100", "::: Mouse Up 1"} << 0
            << qint64(0);
        QTest::newRow("800 ms and 50.0 apart: double click at the second release")
            << unitScreen << Steps{{0, "UP,100,100,0"}, {800, "UP,130,140,0"}}
            << QStringList{"up 100,100", "::: Mouse Up", "::: Double Click distance 50.0"} +
                   doubleClickAt130x140 + QStringList{"::: Double Click"}
            << 0 << qint64(0);
        QTest::newRow("200 ms and 60 apart: distance line, plain release")
            << unitScreen << Steps{{0, "UP,100,100,0"}, {200, "UP,160,100,0"}}
            << QStringList{"up 100,100", "::: Mouse Up", "::: Double Click distance 60.0",
                           "up 160,100"}
            << 0 << qint64(0);
        QTest::newRow("double tap: the window runs from release to release")
            << unitScreen
            << Steps{{0, "DOWN,128,137,0"},
                     {60, "UP,128,137,0"},
                     {700, "DOWN,130,140,0"},
                     {860, "UP,130,140,0"}}
            << QStringList{"down 128,137",
                           "::: Mouse Down",
                           "up 128,137",
                           "::: Mouse Up",
                           "down 130,140",
                           "::: Mouse Down",
                           "::: Double Click distance 3.6055512"} +
                   doubleClickAt130x140 + QStringList{"::: Double Click"}
            << 0 << qint64(60);
        QTest::newRow("three quick taps: click, double click, click")
            << unitScreen << Steps{{0, "DOWN,5,5,0"}, {10, "UP,5,5,0"},    {100, "DOWN,5,5,0"},
                                   {110, "UP,5,5,0"}, {200, "DOWN,5,5,0"}, {210, "UP,5,5,0"}}
            << QStringList{"down 5,5",
                           "::: Mouse Down",
                           "up 5,5",
                           "::: Mouse Up",
                           "down 5,5",
                           "::: Mouse Down",
                           "::: Double Click distance 0.0",
                           "down 5,5 cs1",
                           "up 5,5 cs1",
                           "sleep 1000us",
                           "down 5,5 cs2",
                           "up 5,5 cs2",
                           "::: Double Click",
                           "down 5,5",
                           "::: Mouse Down",
                           "up 5,5",
                           "::: Mouse Up"}
            << 1 << qint64(210);
        QTest::newRow("touch, move, lift")
            << unitScreen
            << Steps{{0, "DOWN,10,10,0"},
                     {5, "MOVE,20,15,0"},
                     {10, "MOVE,30,20,0"},
                     {15, "UP,40,25,0"}}
            << QStringList{"down 10,10", "::: Mouse Down", "drag 20,15",
                           "drag 30,20", "up 40,25",       "::: Mouse Up"}
            << 1 << qint64(15);
        QTest::newRow("MOVE with no DOWN still drags")
            << unitScreen << Steps{{0, "MOVE,10,20,0"}} << QStringList{"drag 10,20"} << 0
            << qint64(-1);
        QTest::newRow("only the first event of a datagram")
            << unitScreen << Steps{{0, "UP,100,200,5;DOWN,1,1,0"}}
            << QStringList{"up 100,200", "::: Mouse Up"} << 1 << qint64(0);

        QTest::newRow("other words do nothing: up, Up, TAP, down, move")
            << unitScreen << Steps{{0, "up,1,1,0"},   {1, "Up,1,1,0"},   {2, "TAP,1,1,0"},
                                   {3, "down,1,1,0"}, {4, "move,1,1,0"}, {5, " UP,1,1,0"}}
            << QStringList{} << 0 << qint64(-1);
        QTest::newRow("coordinates that are not numbers: nothing printed, state kept")
            << unitScreen << Steps{{0, "UP,abc,1,0"},   {1, "UP,1,abc,0"},   {2, "DOWN,,1,0"},
                                   {3, "DOWN,nan,1,0"}, {4, "DOWN,1,inf,0"}, {5, "DOWN,1e999,1,0"},
                                   {6, "DOWN,0x10,1,0"}}
            << QStringList{} << 0 << qint64(-1);
        QTest::newRow("armed state ignores bad events in between")
            << unitScreen
            << Steps{{0, "UP,10,10,0"},
                     {100, "UP,abc,10,0"},
                     {200, "TAP,10,10,0"},
                     {300, "UP,10,10,0"}}
            << QStringList{"up 10,10",       "::: Mouse Up", "::: Double Click distance 0.0",
                           "down 10,10 cs1", "up 10,10 cs1", "sleep 1000us",
                           "down 10,10 cs2", "up 10,10 cs2", "::: Double Click"}
            << 0 << qint64(0);
        QTest::newRow("malformed datagrams give no event")
            << unitScreen << Steps{{0, "DOWN,1,2"}, {1, "\xFF\xFE"}, {2, ""}, {3, ";UP,1,1,0"}}
            << QStringList{} << 0 << qint64(-1);
        QTest::newRow("no screen: dropped, said once")
            << noScreen << Steps{{0, "DOWN,1,1,0"}, {1, "UP,1,1,0"}}
            << QStringList{"log: No screen to place touches on; touch events are dropped"} << 0
            << qint64(-1);
    }
    void eventStreams()
    {
        QFETCH(QSizeF, screen);
        QFETCH(Steps, steps);
        QFETCH(QStringList, trace);
        QFETCH(int, singleClickCount);
        QFETCH(qint64, mouseUpTime);

        qint64 now = 0;
        MouseSimulate simulator(
            std::make_shared<RecordingSink>(),
            [screen]() -> std::optional<QSizeF> {
                if (!screen.isValid())
                    return std::nullopt;
                return screen;
            },
            [&now] { return now; },
            [](std::chrono::microseconds us) {
                g_trace->append(QStringLiteral("sleep %1us").arg(us.count()));
            });

        for (const Step& step : steps) {
            now = streamStart + step.atMs;
            if (const std::optional<TouchEvent> touch = parseTouchDatagram(step.datagram))
                simulator.initiateMouseEvent(touch->event, touch->xCoordinate, touch->yCoordinate,
                                             touch->timeStamp);
        }

        QCOMPARE(m_trace, trace);
        QCOMPARE(simulator.singleClickCount(), singleClickCount);
        QCOMPARE(simulator.mouseUpTime(), mouseUpTime < 0 ? 0 : streamStart + mouseUpTime);

        // The receiver's path, from the datagram's bytes, does exactly the same.
        m_trace.clear();
        MouseSimulate receivers(
            std::make_shared<RecordingSink>(),
            [screen]() -> std::optional<QSizeF> {
                if (!screen.isValid())
                    return std::nullopt;
                return screen;
            },
            [&now] { return now; },
            [](std::chrono::microseconds us) {
                g_trace->append(QStringLiteral("sleep %1us").arg(us.count()));
            });
        for (const Step& step : steps) {
            now = streamStart + step.atMs;
            if (const std::optional<TouchEventBytes> touch = parseTouchDatagramBytes(step.datagram))
                receivers.initiateMouseEvent(*touch);
        }
        QCOMPARE(m_trace, trace);
    }

    // A stale touch posts nothing, ends an armed double click, and a stale lift releases a
    // press that did go out, where it went.
    void staleTouches_data()
    {
        QTest::addColumn<QStringList>("stream"); // "D x" / "U x": touch; "sD" / "sU": stale
        QTest::addColumn<QStringList>("trace");
        QTest::newRow("stale lift releases the posted press")
            << QStringList{"D 100", "sU"}
            << QStringList{"down 100,100", "::: Mouse Down", "up 100,100"};
        QTest::newRow("stale tap never starts a double click")
            << QStringList{"D 100", "U 100", "sD", "sU", "D 100", "U 100"}
            << QStringList{"down 100,100", "::: Mouse Down", "up 100,100", "::: Mouse Up",
                           "down 100,100", "::: Mouse Down", "up 100,100", "::: Mouse Up"};
        QTest::newRow("stale press, then its lift: nothing")
            << QStringList{"sD", "sU"} << QStringList{};
    }
    void staleTouches()
    {
        QFETCH(QStringList, stream);
        QFETCH(QStringList, trace);
        MouseSimulate simulator(
            std::make_shared<RecordingSink>(), [] { return std::optional<QSizeF>(unitScreen); },
            [] { return streamStart; }, [](std::chrono::microseconds) {});
        for (const QString& step : stream) {
            if (step.startsWith(u's')) {
                simulator.dropStaleTouch(step == u"sD" ? TouchWord::Down : TouchWord::Up);
                continue;
            }
            const QString x = step.section(u' ', 1);
            simulator.initiateMouseEvent(
                step.startsWith(u'D') ? QStringLiteral("DOWN") : QStringLiteral("UP"), x, x, 0);
        }
        QCOMPARE(m_trace, trace);
    }

    // Each datagram: ms after the first it arrived, ms it then waited, the device's timestamp.
    void freshness_data()
    {
        QTest::addColumn<QList<QList<qint64>>>("datagrams");
        QTest::addColumn<QList<bool>>("stale");
        const qint64 offset = 1'000'000; // the device's clock, behind ours
        const auto steady = [&](int count, qint64 from = 0, qint64 shift = 0) {
            QList<QList<qint64>> d;
            for (int i = 0; i < count; ++i)
                d.append({from + i * 100, 0, from + i * 100 - offset + shift + 1});
            return d;
        };
        QTest::newRow("waited up to the bound")
            << QList<QList<qint64>>{{0, 300, 0}} << QList<bool>{false};
        QTest::newRow("waited past the bound")
            << QList<QList<qint64>>{{0, 301, 0}} << QList<bool>{true};
        QTest::newRow("a datagram the network held")
            << steady(7) + QList<QList<qint64>>{{700, 0, 700 - offset + 1 - 400},
                                                {800, 0, 800 - offset + 1}}
            << QList<bool>(7, false) + QList<bool>{true, false};
        QTest::newRow("held before the clock is related: not judged")
            << steady(3) + QList<QList<qint64>>{{300, 0, 300 - offset + 1 - 400}}
            << QList<bool>(4, false);
        QList<QList<qint64>> still, counting;
        for (int i = 0; i < 30; ++i) {
            still.append({i * 100, 0, 17});
            counting.append({i * 100, 0, i + 1});
        }
        QTest::newRow("timestamps that stand still") << still << QList<bool>(30, false);
        QTest::newRow("timestamps that count datagrams") << counting << QList<bool>(30, false);
        // 2 s of datagrams that all seem 1 s late, then the step is taken for what it is.
        QTest::newRow("the device's clock steps back")
            << steady(7) + steady(30, 700, -1000)
            << QList<bool>(7, false) + QList<bool>(21, true) + QList<bool>(9, false);
    }
    void freshness()
    {
        QFETCH(QList<QList<qint64>>, datagrams);
        QFETCH(QList<bool>, stale);
        TouchFreshness freshness;
        QList<bool> judged;
        for (const QList<qint64>& d : datagrams) {
            const qint64 arrival = streamStart + d[0];
            judged.append(freshness.judge(arrival, arrival + d[1], d[2]).stale);
        }
        QCOMPARE(judged, stale);
    }

    // Plain integers take a short way; every text must still read as the C locale reads it.
    void coordinatesReadAsTheCLocaleReadsThem_data()
    {
        QTest::addColumn<QString>("text");
        for (const char* text : {"0",
                                 "7",
                                 "32767",
                                 "-1",
                                 "-0",
                                 "007",
                                 "00",
                                 "+5",
                                 "1.5",
                                 "1e3",
                                 " 5",
                                 "5 ",
                                 "",
                                 "-",
                                 "--1",
                                 "12a",
                                 "1,000",
                                 "123456789012345",
                                 "-123456789012345",
                                 "1234567890123456",
                                 "99999999999999999999",
                                 "0x10"})
            QTest::newRow(text[0] ? text : "(empty)") << QString::fromLatin1(text);
        QTest::newRow("Arabic-Indic digits") << QStringLiteral(u"\u0661\u0662");
        QTest::newRow("fullwidth digits") << QStringLiteral(u"\uFF11\uFF12");
    }
    void coordinatesReadAsTheCLocaleReadsThem()
    {
        QFETCH(QString, text);
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double expected = c.toDouble(text, &ok);
        const QByteArray bytes = text.toUtf8();
        // Also as the bytes of a datagram, where a mark before the digits is text too.
        const QByteArray marked = "\xEF\xBB\xBF" + bytes;
        QVERIFY(!readTouchCoordinate(QByteArrayView(marked)));
        for (const std::optional<double>& read :
             {readTouchCoordinate(text), readTouchCoordinate(QByteArrayView(bytes))}) {
            QCOMPARE(read.has_value(), ok && std::isfinite(expected));
            if (read) {
                QCOMPARE(*read, expected);
                QCOMPARE(std::signbit(*read), std::signbit(expected));
            }
        }
    }

    void roundedMilliseconds_data()
    {
        QTest::addColumn<qint64>("nanoseconds");
        QTest::addColumn<qint64>("milliseconds");
        QTest::newRow("just below half") << qint64(1'499'999) << qint64(1);
        QTest::newRow("half rounds up") << qint64(1'500'000) << qint64(2);
        QTest::newRow("negative half rounds away from zero") << qint64(-1'500'000) << qint64(-2);
        QTest::newRow("negative below half") << qint64(-1'499'999) << qint64(-1);
        QTest::newRow("a present-day instant")
            << qint64(1'700'000'000'123'500'000) << qint64(1'700'000'000'124);
    }
    void roundedMilliseconds()
    {
        QFETCH(qint64, nanoseconds);
        QFETCH(qint64, milliseconds);
        const std::chrono::system_clock::time_point time(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::nanoseconds(nanoseconds)));
        QCOMPARE(roundedMillisecondsSince1970(time), milliseconds);
    }

    // A position on the target monitor, in device pixels, to the pixel a backend posts at.
    void monitorPixel_data()
    {
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<QSize>("monitor");
        QTest::addColumn<bool>("postable");
        QTest::addColumn<QPoint>("pixel");

        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QSize fullHd(1920, 1080);
        QTest::newRow("the pixel holding the point")
            << QPointF(4.39, 1.37) << fullHd << true << QPoint(4, 1);
        QTest::newRow("the far corner stays on the monitor")
            << QPointF(1920, 1080) << fullHd << true << QPoint(1919, 1079);
        QTest::newRow("past the edge: kept on the monitor, never on its neighbour")
            << QPointF(2500.5, -3) << fullHd << true << QPoint(1919, 0);
        QTest::newRow("largest coordinate")
            << QPointF(32767.9, -32768) << fullHd << true << QPoint(1919, 0);
        QTest::newRow("past the coordinate range")
            << QPointF(32768, 0) << fullHd << false << QPoint();
        QTest::newRow("below the coordinate range")
            << QPointF(0, -32768.5) << fullHd << false << QPoint();
        QTest::newRow("huge") << QPointF(1e308, 0) << fullHd << false << QPoint();
        QTest::newRow("infinite") << QPointF(0, -inf) << fullHd << false << QPoint();
        QTest::newRow("not a number") << QPointF(nan, 0) << fullHd << false << QPoint();
        QTest::newRow("no monitor") << QPointF(1, 1) << QSize() << false << QPoint();
    }
    void monitorPixel()
    {
        QFETCH(QPointF, position);
        QFETCH(QSize, monitor);
        QFETCH(bool, postable);
        QFETCH(QPoint, pixel);
        const std::optional<QPoint> result =
            ::monitorPixel({MouseEventType::LeftMouseDown, position}, monitor);
        QCOMPARE(result.has_value(), postable);
        if (result)
            QCOMPARE(*result, pixel);
        // A dropped event says so once.
        QCOMPARE(m_trace.size(), postable ? 0 : 1);
        if (!postable)
            QVERIFY2(m_trace[0].startsWith("log: Dropped a mouse event at ("),
                     qPrintable(m_trace[0]));
    }

    // The touch screen: the chosen monitor while the desktop has it, else the primary.
    void touchTargetAmongTheMonitors_data()
    {
        QTest::addColumn<QStringList>("monitors");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("target");
        const QStringList two{"eDP-1", "HDMI-A-1"};
        QTest::newRow("nothing chosen: the primary") << two << "eDP-1"
                                                     << ""
                                                     << "eDP-1";
        QTest::newRow("the chosen one") << two << "eDP-1"
                                        << "HDMI-A-1"
                                        << "HDMI-A-1";
        QTest::newRow("the chosen one is gone: the primary") << QStringList{"eDP-1"} << "eDP-1"
                                                             << "HDMI-A-1"
                                                             << "eDP-1";
        QTest::newRow("a new primary is followed") << two << "HDMI-A-1"
                                                   << ""
                                                   << "HDMI-A-1";
        QTest::newRow("no monitor at all") << QStringList{} << ""
                                           << "HDMI-A-1"
                                           << "";
    }
    void touchTargetAmongTheMonitors()
    {
        QFETCH(QStringList, monitors);
        QFETCH(QString, primary);
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QList<DesktopMonitor> list;
        std::optional<DesktopMonitor> primaryMonitor;
        for (int i = 0; i < monitors.size(); ++i) {
            list.append({monitors[i], QRect(i * 1920, 0, 1920, 1080)});
            if (monitors[i] == primary)
                primaryMonitor = list.last();
        }
        const std::optional<DesktopMonitor> result = touchTargetAmong(
            list, primaryMonitor, chosen.isEmpty() ? std::nullopt : std::optional(chosen));
        QCOMPARE(result ? result->name : QString(), target);
        if (result)
            QCOMPARE(result->geometry.x(), 1920 * int(monitors.indexOf(target)));
    }

    void withoutAnXDisplayThereIsNoXBackendAndTheReasonIsSaid()
    {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QString whyNot;
        const std::unique_ptr<XTestMouseEventSink> sink = XTestMouseEventSink::open(&whyNot);
        qputenv("DISPLAY", display);
        QVERIFY(!sink);
        QVERIFY2(whyNot.startsWith("no X display"), qPrintable(whyNot));
    }

private:
    QStringList m_trace;
    QtMessageHandler m_previousHandler = nullptr;
};

QTEST_GUILESS_MAIN(TestTouchSynthesis)
#include "tst_touchsynthesis.moc"

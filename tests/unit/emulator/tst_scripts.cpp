// The emulator's touch scripts and ping scenarios, as people type them on its command line.
#include "PingScenario.h"
#include "TouchScript.h"

#include <QTest>

namespace {

// Events as "WORD x,y" and pauses as "wait N", one string per step.
QStringList describe(const TouchScript& script)
{
    QStringList out;
    for (const TouchStep& s : script.steps) {
        switch (s.kind) {
        case TouchStep::Kind::Event:
            out << QStringLiteral("%1 %2,%3").arg(QString::fromLatin1(s.word)).arg(s.x).arg(s.y);
            break;
        case TouchStep::Kind::Raw:
            out << QStringLiteral("raw ") + QString::fromUtf8(s.raw);
            break;
        case TouchStep::Kind::Wait:
            out << QStringLiteral("wait %1").arg(s.ms);
            break;
        case TouchStep::Kind::Stream:
            out << QStringLiteral("stream %1/%2").arg(s.rate).arg(s.count);
            break;
        }
    }
    return out;
}

} // namespace

class TestScripts : public QObject {
    Q_OBJECT
private slots:
    void touchScripts_data();
    void touchScripts();
    void touchScriptErrors_data();
    void touchScriptErrors();
    void dragPathIsEvenAndEndsOnItsPoints();
    void streamStaysOnScreen();
    void pingScenarios_data();
    void pingScenarios();
};

void TestScripts::touchScripts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("tap") << "tap:100,200" << QStringList{"DOWN 100,200", "wait 30", "UP 100,200"};
    // Both lifts land well inside the app's 800 ms and 50 point double-click window.
    QTest::newRow("double tap") << "doubletap:5,6"
                                << QStringList{"DOWN 5,6", "wait 30", "UP 5,6", "wait 120",
                                               "DOWN 5,6", "wait 30", "UP 5,6"};
    QTest::newRow("down, up, corners")
        << "down:0,0 up:32767,32767" << QStringList{"DOWN 0,0", "UP 32767,32767"};
    QTest::newRow("raw and waits")
        << "raw:UP,1,2,3;DOWN,4,5,6 wait:250" << QStringList{"raw UP,1,2,3;DOWN,4,5,6", "wait 250"};
    QTest::newRow("stream") << "stream:60:600  stream:5"
                            << QStringList{"stream 60/600", "stream 5/0"};
}

void TestScripts::touchScripts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, steps);
    QString error;
    const auto script = TouchScript::parse(text, 30, &error);
    QVERIFY2(script, qPrintable(error));
    QCOMPARE(describe(*script), steps);
}

void TestScripts::touchScriptErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "   "
                           << "empty";
    QTest::newRow("unknown step") << "tap:1,1 pinch:2,2"
                                  << "unknown touch step \"pinch:2,2\"";
    QTest::newRow("one coordinate") << "tap:1"
                                    << "not a point";
    QTest::newRow("three coordinates") << "tap:1,2,3"
                                       << "not a point";
    QTest::newRow("negative") << "tap:-1,5"
                              << "outside 0 to 32767";
    QTest::newRow("past full scale") << "tap:5,32768"
                                     << "outside 0 to 32767";
    QTest::newRow("drag of one point") << "drag:1,1"
                                       << "at least two points";
    QTest::newRow("raw without text") << "raw:"
                                      << "needs the datagram text";
    QTest::newRow("wait without number") << "wait:soon"
                                         << "needs milliseconds";
    QTest::newRow("stream rate zero") << "stream:0"
                                      << "rate of 1 to 10000";
    QTest::newRow("stream bad count") << "stream:10:many"
                                      << "rate of 1 to 10000";
}

void TestScripts::touchScriptErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString got;
    QVERIFY(!TouchScript::parse(text, 30, &got));
    QVERIFY2(got.contains(error), qPrintable(got));
}

void TestScripts::dragPathIsEvenAndEndsOnItsPoints()
{
    QString error;
    const auto script = TouchScript::parse(QStringLiteral("drag:0,0:800,0:800,1600"), 10, &error);
    QVERIFY2(script, qPrintable(error));
    QList<TouchStep> events;
    for (const TouchStep& s : script->steps)
        if (s.kind == TouchStep::Kind::Event)
            events << s;
    QCOMPARE(events.first().word, QByteArray("DOWN"));
    QCOMPARE(events.last().word, QByteArray("UP"));
    QCOMPARE(events.size(), 1 + 2 * 8 + 1);
    // Every move advances by the same step along its segment and passes through the corner.
    QCOMPARE(events[1].x, 100);
    QCOMPARE(events[8].x, 800);
    QCOMPARE(events[8].y, 0);
    QCOMPARE(events[9].y, 200);
    QCOMPARE(events[16].y, 1600);
    QCOMPARE(events.last().x, 800);
    QCOMPARE(events.last().y, 1600);
    QCOMPARE(touchDatagram("MOVE", 800, 1600, 1700000000123),
             QByteArray("MOVE,800,1600,1700000000123"));
}

void TestScripts::streamStaysOnScreen()
{
    for (int n = 0; n < 240; ++n) {
        const TouchPoint p = streamPoint(n);
        QVERIFY(p.x >= 0 && p.x <= 32767 && p.y >= 0 && p.y <= 32767);
    }
    QCOMPARE(streamPoint(0).x, streamPoint(120).x); // one turn per 120 events
    QVERIFY(streamPoint(0).x != streamPoint(60).x);
}

void TestScripts::pingScenarios_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("described"); // empty: refused
    QTest::newRow("alive") << "alive"
                           << "alive";
    QTest::newRow("capitals") << "BUSY"
                              << "busy";
    QTest::newRow("cast off after 2") << "cast-off-after:2"
                                      << "cast-off-after:2";
    QTest::newRow("fail default") << "fail"
                                  << "fail:500";
    QTest::newRow("fail 404") << "fail:404"
                              << "fail:404";
    QTest::newRow("hang") << "hang"
                          << "hang";
    QTest::newRow("closed") << "closed"
                            << "closed";
    QTest::newRow("fail with 200") << "fail:200"
                                   << "";
    QTest::newRow("fail below 100") << "fail:99"
                                    << "";
    QTest::newRow("negative count") << "cast-off-after:-1"
                                    << "";
    QTest::newRow("alive with a value") << "alive:3"
                                        << "";
    QTest::newRow("unknown") << "sleepy"
                             << "";
}

void TestScripts::pingScenarios()
{
    QFETCH(QString, text);
    QFETCH(QString, described);
    QString error;
    const auto s = PingScenario::parse(text, &error);
    if (described.isEmpty()) {
        QVERIFY(!s);
        QVERIFY(!error.isEmpty());
    } else {
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(s->describe(), described);
    }
}

QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"

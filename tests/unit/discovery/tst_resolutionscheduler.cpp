#include "DiscoveryTestSupport.h"
#include "discovery/ResolutionScheduler.h"

#include <QTest>

using namespace std::chrono_literals;
using Clock = ResolutionScheduler::Clock;

// Which resolutions run when, with the time handed in: the bound on running attempts, the order
// of waiting ones, attempts and limits, refusals, and requests that end while they wait or run.
class ResolutionSchedulerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void floodRunsAtMostSixtyFourInTurn();
    void attemptLengths_data();
    void attemptLengths();
    void attemptEndings_data();
    void attemptEndings();
    void retriesWaitBehindUntriedAndGiveUpAtTheirLimit();
    void refusalBacksOff();
    void serviceGoneWhileWaiting();
    void serviceGoneWhileRunning();
    void serviceBackAgainDropsTheStaleResult();
    void clearDropsEverything();

private:
    static NetService service(const QString& name) { return ScriptedServiceBrowser::service(name); }
    static NetService numbered(int i)
    {
        return service(QStringLiteral("Quillet|N%1|0A000001").arg(i));
    }
    QStringList gaveUp() const;
    // Starts every attempt the scheduler hands out at `now`; returns them.
    QList<ResolutionScheduler::Attempt> startAll(Clock::time_point now);

    ResolutionScheduler m_scheduler;
    std::unique_ptr<DiscoveryLog> m_log;
    const Clock::time_point m_t0 = Clock::time_point() + 1h;
};

void ResolutionSchedulerTest::init()
{
    m_scheduler = ResolutionScheduler();
    m_log = std::make_unique<DiscoveryLog>();
}

void ResolutionSchedulerTest::cleanup()
{
    m_log.reset();
}

QStringList ResolutionSchedulerTest::gaveUp() const
{
    QStringList names;
    for (const QString& line : m_log->lines())
        if (line.startsWith(QLatin1String("Gave up resolving ")) &&
            line.endsWith(QLatin1String(": no answer in time")))
            names.append(line.mid(18).chopped(19));
    return names;
}

QList<ResolutionScheduler::Attempt> ResolutionSchedulerTest::startAll(Clock::time_point now)
{
    QList<ResolutionScheduler::Attempt> started;
    while (auto attempt = m_scheduler.next(now))
        started.append(*attempt);
    return started;
}

// A flood of names: 64 run, the rest wait; each attempt that ends lets exactly one more start,
// newest and longest-waiting in turn.
void ResolutionSchedulerTest::floodRunsAtMostSixtyFourInTurn()
{
    for (int i = 0; i < 200; ++i)
        QVERIFY(m_scheduler.request(numbered(i), 20s));
    const auto started = startAll(m_t0);
    QCOMPARE(started.size(), 64);
    QCOMPARE(m_scheduler.running(), std::size_t(64));
    QStringList firstFour;
    for (int i = 0; i < 4; ++i)
        firstFour.append(started[i].service.name);
    QCOMPARE(firstFour, (QStringList{numbered(199).name, numbered(0).name, numbered(198).name,
                                     numbered(1).name}));

    QCOMPARE(m_scheduler.answered(started[0].id), std::optional<NetService>(started[0].service));
    m_scheduler.failed(started[1].id);
    const auto more = startAll(m_t0 + 1ms);
    QCOMPARE(more.size(), 2);
    QCOMPARE(m_scheduler.running(), std::size_t(64));
    // Never tried ones first, even before the one that just failed.
    QCOMPARE(more[0].service, numbered(167));
    QCOMPARE(more[1].service, numbered(32));
}

void ResolutionSchedulerTest::attemptLengths_data()
{
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<int>("firstMs");  // a first attempt is kept short
    QTest::addColumn<int>("secondMs"); // the second, after the first timed out: what is left
    QTest::newRow("20 s") << 20000 << 2000 << 18000;
    QTest::newRow("just over the first attempt") << 2001 << 2000 << 1;
    QTest::newRow("shorter than a first attempt") << 300 << 300 << -1;
    QTest::newRow("no time at all") << 0 << 1 << -1;
}

void ResolutionSchedulerTest::attemptLengths()
{
    QFETCH(int, limitMs);
    QFETCH(int, firstMs);
    QFETCH(int, secondMs);
    const NetService s = service("Quillet|Room 12|C0A8010A");
    m_scheduler.request(s, std::chrono::milliseconds(limitMs));
    const auto first = m_scheduler.next(m_t0);
    QVERIFY(first);
    QCOMPARE(first->length.count(), firstMs);
    const Clock::time_point end = m_t0 + first->length;
    m_scheduler.timedOut(first->id, end);
    const auto second = m_scheduler.next(end);
    if (secondMs < 0) {
        QVERIFY(!second);
        QCOMPARE(gaveUp(), QStringList{s.name});
    } else {
        QVERIFY(second);
        QCOMPARE(second->length.count(), secondMs);
        QCOMPARE(gaveUp(), QStringList{});
    }
}

// How an attempt ends, 5 s into a 20 s limit (or at the limit): whether the service is reported
// resolved, tried again, given up (and logged), and whether a new request for it is taken.
void ResolutionSchedulerTest::attemptEndings_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<bool>("triedAgain");
    QTest::addColumn<bool>("givenUp");
    QTest::newRow("answered") << "answered" << true << false << false;
    QTest::newRow("failed (avahi's own time-out)") << "failed" << false << true << false;
    QTest::newRow("timed out before its limit") << "timed out" << false << true << false;
    QTest::newRow("timed out at its limit") << "at limit" << false << false << true;
}

void ResolutionSchedulerTest::attemptEndings()
{
    QFETCH(QString, ending);
    QFETCH(bool, reported);
    QFETCH(bool, triedAgain);
    QFETCH(bool, givenUp);
    const NetService s = service("Quillet|Room 12|C0A8010A");
    QVERIFY(m_scheduler.request(s, 20s));
    const auto attempt = m_scheduler.next(m_t0);
    QVERIFY(attempt);
    QCOMPARE(attempt->service, s);
    const Clock::time_point now = ending == "at limit" ? m_t0 + 20s : m_t0 + 5s;
    std::optional<NetService> result;
    if (ending == "answered")
        result = m_scheduler.answered(attempt->id);
    else if (ending == "failed")
        m_scheduler.failed(attempt->id);
    else
        m_scheduler.timedOut(attempt->id, now);

    QCOMPARE(result.has_value(), reported);
    QCOMPARE(m_scheduler.running(), std::size_t(0));
    QCOMPARE(gaveUp(), givenUp ? QStringList{s.name} : QStringList{});
    const auto again = m_scheduler.next(now);
    QCOMPARE(again.has_value(), triedAgain);
    if (again)
        QCOMPARE(again->service, s);
    // One resolution per name: a request is taken again only once the last one has ended.
    QCOMPARE(m_scheduler.request(s, 20s), !triedAgain);
}

// A service that did not answer its first attempt waits behind names never tried, and is given
// up (once, logged) when it is picked after its limit has passed.
void ResolutionSchedulerTest::retriesWaitBehindUntriedAndGiveUpAtTheirLimit()
{
    const NetService slow = service("Quillet|Slow|0A000001");
    m_scheduler.request(slow, 3s);
    const auto first = m_scheduler.next(m_t0);
    QVERIFY(first);
    for (int i = 0; i < 64; ++i)
        m_scheduler.request(numbered(i), 20s);
    m_scheduler.timedOut(first->id, m_t0 + 2s);
    const auto next = startAll(m_t0 + 2s);
    QCOMPARE(next.size(), 64);
    QVERIFY(
        std::none_of(next.cbegin(), next.cend(), [&](const auto& a) { return a.service == slow; }));

    // Room again only after its limit: given up, not tried.
    m_scheduler.answered(next[0].id);
    QVERIFY(!m_scheduler.next(m_t0 + 3s));
    QCOMPARE(gaveUp(), QStringList{slow.name});
    QVERIFY(!m_scheduler.next(m_t0 + 4s));
    QCOMPARE(gaveUp(), QStringList{slow.name});
}

// An attempt the daemon refuses is tried again before those that failed, after a pause in which
// nothing starts; names never tried still come first.
void ResolutionSchedulerTest::refusalBacksOff()
{
    const NetService a = service("Quillet|A|0A000001");
    const NetService b = service("Quillet|B|0A000002");
    const NetService c = service("Quillet|C|0A000003");
    m_scheduler.request(c, 20s);
    const auto failed = m_scheduler.next(m_t0);
    QVERIFY(failed);
    m_scheduler.failed(failed->id);
    m_scheduler.request(a, 20s);
    const auto refused = m_scheduler.next(m_t0);
    QVERIFY(refused);
    QCOMPARE(refused->service, a);
    m_scheduler.refused(refused->id, m_t0);
    QCOMPARE(m_scheduler.running(), std::size_t(0));
    m_scheduler.request(b, 20s);
    QVERIFY(!m_scheduler.next(m_t0));
    QCOMPARE(m_scheduler.backOffLeft(m_t0), std::optional(500ms));
    QCOMPARE(m_scheduler.backOffLeft(m_t0 + 300ms), std::optional(200ms));
    QVERIFY(!m_scheduler.next(m_t0 + 499ms));

    const auto after = startAll(m_t0 + 500ms);
    QCOMPARE(m_scheduler.backOffLeft(m_t0 + 500ms), std::nullopt);
    QCOMPARE(after.size(), 3);
    QCOMPARE(after[0].service, b);
    QCOMPARE(after[1].service, a);
    QCOMPARE(after[2].service, c);
    // Its limit runs from its first start; it never got an attempt, so this one is still short.
    QCOMPARE(after[1].length, 2000ms);
    QCOMPARE(after[2].length, 19500ms);
    QCOMPARE(gaveUp(), QStringList{});
}

void ResolutionSchedulerTest::serviceGoneWhileWaiting()
{
    const auto running = [&] {
        for (int i = 0; i < 64; ++i)
            m_scheduler.request(numbered(i), 20s);
        return startAll(m_t0);
    }();
    const NetService gone = service("Quillet|Gone|0A000009");
    const NetService stays = service("Quillet|Stays|0A00000A");
    m_scheduler.request(gone, 20s);
    m_scheduler.request(stays, 20s);
    QCOMPARE(m_scheduler.serviceGone(gone.name), std::nullopt);
    m_scheduler.answered(running[0].id);
    m_scheduler.answered(running[1].id);
    const auto started = startAll(m_t0 + 1s);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].service, stays);
    // Its wait ended without a word: nothing is given up.
    QCOMPARE(gaveUp(), QStringList{});
}

void ResolutionSchedulerTest::serviceGoneWhileRunning()
{
    const NetService s = service("Quillet|Room 12|C0A8010A");
    m_scheduler.request(s, 20s);
    const auto attempt = m_scheduler.next(m_t0);
    QVERIFY(attempt);
    QCOMPARE(m_scheduler.serviceGone(s.name), std::optional(attempt->id));
    QCOMPARE(m_scheduler.running(), std::size_t(0));
    QCOMPARE(m_scheduler.serviceGone(s.name), std::nullopt);
    // An end the caller reports anyway changes nothing.
    m_scheduler.timedOut(attempt->id, m_t0 + 20s);
    QCOMPARE(gaveUp(), QStringList{});
    QVERIFY(!m_scheduler.next(m_t0 + 20s));
}

// A service that goes and comes back is a new request: what belongs to the old one, running or
// waiting, has no say any more.
void ResolutionSchedulerTest::serviceBackAgainDropsTheStaleResult()
{
    const NetService s = service("Quillet|Room 12|C0A8010A");
    m_scheduler.request(s, 20s);
    const auto old = m_scheduler.next(m_t0);
    QVERIFY(old);
    m_scheduler.serviceGone(s.name);
    QVERIFY(m_scheduler.request(s, 20s));
    QCOMPARE(m_scheduler.answered(old->id), std::nullopt);
    const auto fresh = m_scheduler.next(m_t0 + 1s);
    QVERIFY(fresh);
    QVERIFY(fresh->id != old->id);
    QCOMPARE(fresh->length, 2000ms);
    QCOMPARE(m_scheduler.answered(fresh->id), std::optional(s));

    // The same while it waits: of its two waiting entries, only the new one runs.
    const auto running = [&] {
        for (int i = 0; i < 64; ++i)
            m_scheduler.request(numbered(i), 20s);
        return startAll(m_t0 + 2s);
    }();
    m_scheduler.request(s, 20s);
    m_scheduler.serviceGone(s.name);
    m_scheduler.request(s, 20s);
    for (int i = 0; i < 3; ++i)
        m_scheduler.answered(running[i].id);
    const auto started = startAll(m_t0 + 3s);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started[0].service, s);
}

void ResolutionSchedulerTest::clearDropsEverything()
{
    for (int i = 0; i < 70; ++i)
        m_scheduler.request(numbered(i), 20s);
    const auto running = startAll(m_t0);
    m_scheduler.clear();
    QCOMPARE(m_scheduler.running(), std::size_t(0));
    QVERIFY(!m_scheduler.next(m_t0));
    QCOMPARE(m_scheduler.answered(running[0].id), std::nullopt);
    QVERIFY(m_scheduler.request(running[0].service, 20s));
    const auto again = m_scheduler.next(m_t0 + 1s);
    QVERIFY(again);
    QCOMPARE(again->service, running[0].service);
    QCOMPARE(gaveUp(), QStringList{});
}

QTEST_GUILESS_MAIN(ResolutionSchedulerTest)
#include "tst_resolutionscheduler.moc"

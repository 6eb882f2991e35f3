#include "HostileInputsTest.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace reliability;
using namespace hostile;

// --- Touch datagrams -------------------------------------------------------------------------

void TestHostileInputs::sendDatagram(const QHostAddress& from, const QByteArray& datagram)
{
    QUdpSocket socket;
    QVERIFY(socket.bind(from, 0));
    QCOMPARE(socket.writeDatagram(datagram, QHostAddress::LocalHost, UdpTouchReceiver::touchPort),
             qint64(datagram.size()));
}

// Sends one datagram and collects what reaches the X server until `buttonEvents` presses and
// releases have come and the pointer stands at `pointerAt` (or, without one, for 150 ms).
QList<RawPointerEvent> TestHostileInputs::deliver(const QHostAddress& from,
                                                  const QByteArray& datagram, int buttonEvents,
                                                  std::optional<QPoint> pointerAt)
{
    sendDatagram(from, datagram);
    QList<RawPointerEvent> events;
    const auto buttonCount = [&] {
        return std::count_if(events.begin(), events.end(), [](const RawPointerEvent& e) {
            return e.kind != RawPointerEvent::Motion;
        });
    };
    QDeadlineTimer deadline(pointerAt ? 3000 : 150);
    while (!deadline.hasExpired()) {
        QTest::qWait(5);
        events += m_listener.take();
        if (pointerAt && buttonCount() >= buttonEvents && m_listener.pointer() == *pointerAt)
            break;
    }
    return events;
}

QString TestHostileInputs::buttons(const QList<RawPointerEvent>& events) const
{
    QStringList out;
    for (const RawPointerEvent& e : events) {
        if (e.kind == RawPointerEvent::Motion)
            continue;
        out << QStringLiteral("%1%2")
                   .arg(e.kind == RawPointerEvent::Press ? "press" : "release")
                   .arg(e.button);
    }
    return out.join(u' ');
}

QPoint TestHostileInputs::pixelAt(double x, double y) const
{
    const auto clampTo = [](double v, int size) {
        return std::clamp(int(v), 0, size - 1);
    };
    return QPoint(clampTo(x / 32767.0 * m_screen.width(), m_screen.width()),
                  clampTo(y / 32767.0 * m_screen.height(), m_screen.height()));
}

// A tap of the paired device still works, and nothing else arrives with it. Taps move round
// the screen, more than 50 points apart, so two of them never make a double click.
void TestHostileInputs::tapStillWorks()
{
    const int x = 3000 + 3500 * (m_taps % 8);
    const int y = 4000 + 6000 * (m_taps++ % 4);
    const QByteArray at = QByteArray::number(x) + ',' + QByteArray::number(y);
    QCOMPARE(buttons(deliver(kPaired, "DOWN," + at + ",0", 1, pixelAt(x, y))), "press1");
    QCOMPARE(buttons(deliver(kPaired, "UP," + at + ",0", 1, pixelAt(x, y))), "release1");
    QCOMPARE(m_listener.pointer(), pixelAt(x, y));
}

void TestHostileInputs::datagramPostsNothing(const QByteArray& datagram)
{
    const QPoint before = m_listener.pointer();
    const QList<RawPointerEvent> events = deliver(kPaired, datagram, 0, std::nullopt);
    QVERIFY2(events.isEmpty(), qPrintable(buttons(events)));
    QCOMPARE(m_listener.pointer(), before);
    tapStillWorks();
}

// A press and a release at odd coordinates: where the X server puts them, or nothing at all.
void TestHostileInputs::touchAtOddCoordinates(const QByteArray& x, const QByteArray& y,
                                              std::optional<QPoint> expected)
{
    const QPoint before = m_listener.pointer();
    const QList<RawPointerEvent> down =
        deliver(kPaired, "DOWN," + x + ',' + y + ",0", expected ? 1 : 0, expected);
    const QList<RawPointerEvent> up =
        deliver(kPaired, "UP," + x + ',' + y + ",0", expected ? 1 : 0, expected);
    if (expected) {
        QCOMPARE(buttons(down), "press1");
        QCOMPARE(buttons(up), "release1");
        QCOMPARE(m_listener.pointer(), *expected);
    } else {
        QVERIFY2(down.isEmpty() && up.isEmpty(), qPrintable(buttons(down + up)));
        QCOMPARE(m_listener.pointer(), before);
    }
    tapStillWorks();
}

void TestHostileInputs::firstOfTenThousandEvents()
{
    // 10 000 events fit in one datagram only when they are short: a DOWN, then 9 999 releases
    // with empty fields. Only the first event counts.
    QByteArray datagram = "DOWN,20000,20000,0";
    for (int i = 1; i < 10000; ++i)
        datagram += ";UP,,,";
    QVERIFY(datagram.size() < 65507);
    QCOMPARE(buttons(deliver(kPaired, datagram, 1, pixelAt(20000, 20000))), "press1");
    const QList<RawPointerEvent> rest =
        deliver(kPaired, "UP,20000,20000,0", 1, pixelAt(20000, 20000));
    QCOMPARE(buttons(rest), "release1");
    tapStillWorks();
}

void TestHostileInputs::foreignFlood()
{
    // A stranger sends 10 000 datagrams a second for 5 s, each a well-formed touch, from its own
    // thread; meanwhile the paired device taps four times a second.
    const QPoint foreignPixel = pixelAt(30000, 30000);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.3", &from.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(UdpTouchReceiver::touchPort);
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        const char* words[] = {"DOWN,30000,30000,0", "UP,30000,30000,0", "MOVE,30000,30000,0"};
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int tick = 0; tick < 500 && !stop; ++tick) {
            for (int i = 0; i < 100; ++i) {
                const char* w = words[(tick * 100 + i) % 3];
                if (::sendto(fd, w, strlen(w), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                    ++sent;
            }
            next.tv_nsec += 10'000'000;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
        ::close(fd);
    });
    auto join = qScopeGuard([&] {
        stop = true;
        flood.join();
    });

    QList<RawPointerEvent> events;
    QElapsedTimer clock;
    clock.start();
    int taps = 0;
    while (clock.elapsed() < 5000) {
        // Two spots far apart (never a double click), below where tapStillWorks() taps.
        const int x = 4000 + 8000 * (taps % 2);
        const QByteArray at = QByteArray::number(x) + ",28000";
        events += deliver(kPaired, "DOWN," + at + ",0", 1, pixelAt(x, 28000));
        events += deliver(kPaired, "UP," + at + ",0", 1, pixelAt(x, 28000));
        ++taps;
        QTest::qWait(150);
        events += m_listener.take();
    }
    join.dismiss();
    flood.join();
    QTest::qWait(100);
    events += m_listener.take();

    QVERIFY2(sent >= 45000, qPrintable(QString::number(sent.load())));
    QStringList expected;
    for (int i = 0; i < taps; ++i)
        expected << "press1"
                 << "release1";
    // Every tap of the paired device, and not one event of the stranger's.
    QCOMPARE(buttons(events), expected.join(u' '));
    for (const RawPointerEvent& e : events)
        QVERIFY(!e.motionTo || *e.motionTo != foreignPixel);
    qInfo().noquote()
        << QStringLiteral("flood: %1 foreign datagrams, %2 taps").arg(sent.load()).arg(taps);
    tapStillWorks();
}

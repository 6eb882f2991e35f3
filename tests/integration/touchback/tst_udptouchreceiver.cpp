// The touch receiver on real UDP sockets (loopback): binding the touch port, which datagrams it
// admits, parsing, and the one synthesizer that outlives every socket.
#include "base/Diagnostics.h"
#include "touchback/SystemTouchRoutes.h"
#include "touchback/UdpTouchReceiver.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <atomic>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QHostAddress device(QStringLiteral("127.0.0.2"));
const QHostAddress stranger(QStringLiteral("127.0.0.3"));
const QHostAddress receiverAddress(QStringLiteral("127.0.0.1"));

// Datagrams are handled on the receiver's own thread, which logs and posts from there.
std::mutex g_logMutex;
QStringList* g_log = nullptr;

void recordTouchbackLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    const std::lock_guard lock(g_logMutex);
    if (g_log && context.category && QByteArrayView(context.category) == "pellora.touchback")
        g_log->append(message);
}

// Counts the receiver's starts, as the dashboard hears them.
class FakeHost final {
public:
    int started = 0;
    void watch(TouchReceiver& receiver)
    {
        QObject::connect(&receiver, &TouchReceiver::started, [this] { ++started; });
    }
};

class RecordingSink final : public MouseEventSink {
public:
    QStringList events() const
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }
    void post(const MouseEvent& event) override
    {
        static const char* const names[] = {"down", "up", "drag"};
        QString line = QStringLiteral("%1 %2,%3")
                           .arg(QLatin1String(names[int(event.type)]))
                           .arg(event.position.x())
                           .arg(event.position.y());
        if (event.clickState)
            line += QStringLiteral(" cs%1").arg(*event.clickState);
        const std::lock_guard lock(m_mutex);
        m_events.append(line);
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

} // namespace

class TestUdpTouchReceiver : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_log.clear();
        g_log = &m_log;
        m_previousHandler = qInstallMessageHandler(recordTouchbackLog);
        setPrintLineSink([](const QString&) {});
        m_host = std::make_unique<FakeHost>();
        m_sink = std::make_shared<RecordingSink>();
        m_now = 1'700'000'000'000;
        m_created = 0;
        m_receiver = std::make_unique<UdpTouchReceiver>(
            [this] {
                ++m_created;
                // Points equal device units on this screen.
                return std::make_unique<MouseSimulate>(
                    m_sink, [] { return std::optional<QSizeF>(QSizeF(32767, 32767)); },
                    [this] { return m_now; }, [](std::chrono::microseconds) {});
            },
            std::make_shared<SystemTouchRoutes>());
        m_host->watch(*m_receiver);
        m_receiver->setTouchWindow(QStringLiteral("127.0.0.2"));
    }
    void cleanup()
    {
        m_receiver.reset();
        qInstallMessageHandler(m_previousHandler);
        setPrintLineSink(nullptr);
        g_log = nullptr;
    }

    void startsReceivingAndCreatesTheSynthesizerOnFirstDatagram()
    {
        m_receiver->start();
        QCOMPARE(loggedLines(), QStringList{"Socket Ready"});
        QCOMPARE(m_host->started, 1);
        QVERIFY(!m_receiver->mouseSimulator());

        send(device, "DOWN,100,200,0");
        QTRY_COMPARE(m_sink->events(), QStringList{"down 100,200"});
        QVERIFY(m_receiver->mouseSimulator());
        QCOMPARE(m_created, 1);
    }

    void portTakenIsLoggedAndNothingIsReceived()
    {
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::Any, UdpTouchReceiver::touchPort));

        m_receiver->start();
        QCOMPARE(loggedLines().size(), 1);
        QVERIFY2(loggedLines()[0].startsWith("Error binding to port: ") &&
                     loggedLines()[0].size() > 23,
                 qPrintable(loggedLines()[0]));
        QCOMPARE(m_host->started, 0);

        send(device, "DOWN,1,1,0");
        QTRY_VERIFY(other.hasPendingDatagrams());
        QTest::qWait(50);
        QCOMPARE(m_sink->events(), QStringList{});

        // Once the port is free again, the next start works.
        other.close();
        m_receiver->start();
        QCOMPARE(loggedLines().last(), "Socket Ready");
        QCOMPARE(m_host->started, 1);
        send(device, "DOWN,2,2,0");
        QTRY_COMPARE(m_sink->events(), QStringList{"down 2,2"});
    }

    void noFreeDescriptorIsLoggedAsBroadcastFailure()
    {
        rlimit saved{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &saved) == 0);
        rlimit tight = saved;
        tight.rlim_cur = 256;
        QVERIFY(setrlimit(RLIMIT_NOFILE, &tight) == 0);
        QList<int> filler;
        for (int fd; (fd = dup(0)) >= 0;)
            filler.append(fd);

        m_receiver->start();

        for (int fd : filler)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &saved);
        QCOMPARE(loggedLines().size(), 1);
        QVERIFY2(loggedLines()[0].startsWith("Error enabling broadcasting: "),
                 qPrintable(loggedLines()[0]));
        QCOMPARE(m_host->started, 0);
    }

    void secondStartReplacesTheFirstSocket()
    {
        m_receiver->start();
        m_receiver->start();
        QCOMPARE(loggedLines(), (QStringList{"Socket Ready", "Socket Ready"}));
        QCOMPARE(m_host->started, 2);

        send(device, "MOVE,1,1,0");
        send(device, "MOVE,2,2,0");
        QTRY_COMPARE(m_sink->events().size(), 2);
        QCOMPARE(m_sink->events(), (QStringList{"drag 1,1", "drag 2,2"}));
    }

    void datagramsAreHandledInArrivalOrder()
    {
        m_receiver->start();
        QStringList expected;
        for (int i = 0; i < 200; ++i) {
            send(device, QStringLiteral("MOVE,%1,7,0").arg(i).toUtf8());
            expected.append(QStringLiteral("drag %1,7").arg(i));
        }
        QTRY_COMPARE(m_sink->events().size(), expected.size());
        QCOMPARE(m_sink->events(), expected);
    }

    void onlyTheFirstEventIsActedOn()
    {
        m_receiver->start();
        send(device, "UP,100,200,0;DOWN,1,1,0");
        send(device, "MOVE,3,3,0");
        QTRY_COMPARE(m_sink->events().size(), 2);
        QCOMPARE(m_sink->events(), (QStringList{"up 100,200", "drag 3,3"}));
    }

    void droppedDatagramsDoNotStopReceiving_data()
    {
        QTest::addColumn<std::optional<QString>>("window");
        QTest::addColumn<QHostAddress>("sender");
        QTest::addColumn<QHostAddress>("destination");
        QTest::addColumn<QByteArray>("datagram");
        const std::optional<QString> theDevice = QStringLiteral("127.0.0.2");
        QTest::newRow("foreign sender")
            << theDevice << stranger << receiverAddress << QByteArray("MOVE,9,9,0");
        QTest::newRow("touch window closed")
            << std::optional<QString>() << device << receiverAddress << QByteArray("MOVE,9,9,0");
        QTest::newRow("window for an address that is not IPv4")
            << std::optional<QString>(QStringLiteral("::1")) << device << receiverAddress
            << QByteArray("MOVE,9,9,0");
        // Local through lo's 127/8 route, but not an address of this computer's interfaces.
        QTest::newRow("not addressed to an own address")
            << theDevice << device << QHostAddress(QStringLiteral("127.0.0.9"))
            << QByteArray("MOVE,9,9,0");
        // The socket takes IPv4 only.
        QTest::newRow("IPv6 sender")
            << theDevice << QHostAddress(QHostAddress::LocalHostIPv6)
            << QHostAddress(QHostAddress::LocalHostIPv6) << QByteArray("MOVE,9,9,0");
        QTest::newRow("not UTF-8")
            << theDevice << device << receiverAddress << QByteArray("MOVE,9,9,0\xC0\xAF");
        QTest::newRow("three fields")
            << theDevice << device << receiverAddress << QByteArray("MOVE,9,9");
        QTest::newRow("empty") << theDevice << device << receiverAddress << QByteArray();
        QTest::newRow("not a number")
            << theDevice << device << receiverAddress << QByteArray("MOVE,9,x,0");
    }
    void droppedDatagramsDoNotStopReceiving()
    {
        QFETCH(std::optional<QString>, window);
        QFETCH(QHostAddress, sender);
        QFETCH(QHostAddress, destination);
        QFETCH(QByteArray, datagram);

        m_receiver->setTouchWindow(window);
        m_receiver->start();
        send(sender, datagram, destination);
        QTest::qWait(20);
        m_receiver->setTouchWindow(QStringLiteral("127.0.0.2"));
        send(device, "MOVE,1,2,0");
        QTRY_COMPARE(m_sink->events().size(), 1);
        QCOMPARE(m_sink->events(), QStringList{"drag 1,2"});
    }

    void synthesizerSurvivesStopAndStartWithItsClickState()
    {
        m_receiver->closeSocket(); // no socket yet: nothing happens
        m_receiver->start();
        send(device, "UP,10,10,0");
        QTRY_COMPARE(m_sink->events(), QStringList{"up 10,10"});
        MouseSimulate* first = m_receiver->mouseSimulator();
        QCOMPARE(first->singleClickCount(), 1);

        m_receiver->closeSocket();
        m_receiver->closeSocket();    // already closed: nothing happens
        send(device, "MOVE,50,50,0"); // nobody listens
        QTest::qWait(20);

        m_now += 300;
        m_receiver->start();
        send(device, "UP,12,10,0");
        QTRY_COMPARE(m_sink->events().size(), 5);
        QCOMPARE(m_sink->events(), (QStringList{"up 10,10", "down 12,10 cs1", "up 12,10 cs1",
                                                "down 12,10 cs2", "up 12,10 cs2"}));
        QCOMPARE(m_receiver->mouseSimulator(), first);
        QCOMPARE(m_created, 1);
    }

private:
    void send(const QHostAddress& from, const QByteArray& datagram,
              const QHostAddress& to = receiverAddress)
    {
        QUdpSocket socket;
        QVERIFY2(socket.bind(from, 0), qPrintable(socket.errorString()));
        QCOMPARE(socket.writeDatagram(datagram, to, UdpTouchReceiver::touchPort),
                 qint64(datagram.size()));
    }

    QStringList loggedLines() const
    {
        const std::lock_guard lock(g_logMutex);
        return m_log;
    }

    QStringList m_log;
    QtMessageHandler m_previousHandler = nullptr;
    std::unique_ptr<FakeHost> m_host;
    std::shared_ptr<RecordingSink> m_sink;
    std::unique_ptr<UdpTouchReceiver> m_receiver;
    qint64 m_now = 0;
    std::atomic<int> m_created = 0;
};

QTEST_GUILESS_MAIN(TestUdpTouchReceiver)
#include "tst_udptouchreceiver.moc"

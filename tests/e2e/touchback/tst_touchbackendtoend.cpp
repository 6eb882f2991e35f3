// The dashboard with the app's own touch receiver (from the composition root), a paired device
// at 127.0.0.2 and a real X server: the touch switch opens the receiver, and the device's
// datagrams press, release and double-click at the scaled position, as X counts clicks.
#include "Doubles.h"
#include "XRawEventListener.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "base/Diagnostics.h"
#include "toolkit/ToggleSwitch.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QUdpSocket>

class TestTouchbackEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void pairedDeviceDrivesThePointerOnceTheSwitchIsOn()
    {
        setPrintLineSink([](const QString&) {});
        XRawEventListener listener;
        const QString error = listener.open();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QSize screen = listener.screenSize();

        AppDoubles doubles;
        AppServices services = doubles.services();
        services.makeTouchReceiver = defaultAppServices().makeTouchReceiver;
        std::unique_ptr<Dashboard> dashboard(makeDashboard(services));
        QVERIFY(dashboard);
        dashboard->pairWith(QStringLiteral("127.0.0.2"), QStringLiteral("7F000002"),
                            QStringLiteral("Lobby Panel"));

        // Switch off: no receiver yet, so the device's touches go nowhere.
        send("DOWN,16384,8192,0");
        QTest::qWait(100);
        QCOMPARE(buttons(listener.take()), QString());

        dashboard->findChild<ToggleSwitch*>(QStringLiteral("hdmiTouchSwitch"))->click();

        const QPoint tap(screen.width() / 2, screen.height() / 4);
        send("DOWN,16384,8192,0");
        QCOMPARE(buttons(waitFor(listener, 1)), "press1");
        QCOMPARE(listener.pointer(), tap);
        send("UP,16384,8192,0");
        QCOMPARE(buttons(waitFor(listener, 1)), "release1");
        send("DOWN,16384,8192,0");
        QCOMPARE(buttons(waitFor(listener, 1)), "press1");
        send("UP,16384,8192,0");
        // The double click: its second click is this touch's press and this release, so X
        // counts two presses in all, not three.
        QCOMPARE(buttons(waitFor(listener, 1)), "release1");
        QCOMPARE(listener.pointer(), tap);
        QTest::qWait(50);
        QCOMPARE(buttons(listener.take()), QString());

        setPrintLineSink(nullptr);
    }

private:
    static void send(const QByteArray& datagram)
    {
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
        QCOMPARE(socket.writeDatagram(datagram, QHostAddress::LocalHost, 41863),
                 qint64(datagram.size()));
    }

    // Presses and releases, as "press1 release1".
    static QString buttons(const QList<RawPointerEvent>& events)
    {
        QStringList out;
        for (const RawPointerEvent& e : events) {
            if (e.kind != RawPointerEvent::Motion)
                out.append(QStringLiteral("%1%2")
                               .arg(e.kind == RawPointerEvent::Press ? "press" : "release")
                               .arg(e.button));
        }
        return out.join(u' ');
    }

    static QList<RawPointerEvent> waitFor(XRawEventListener& listener, int buttonEvents)
    {
        QList<RawPointerEvent> events;
        QDeadlineTimer deadline(3000);
        while (!deadline.hasExpired() &&
               std::count_if(events.begin(), events.end(), [](const RawPointerEvent& e) {
                   return e.kind != RawPointerEvent::Motion;
               }) < buttonEvents) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            events += listener.take();
        }
        return events;
    }
};

QTEST_MAIN(TestTouchbackEndToEnd)
#include "tst_touchbackendtoend.moc"

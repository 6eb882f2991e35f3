#include "HostileHttpDevice.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

// The fault tests trust this device to misbehave exactly as told; these cases check each way it
// misbehaves with a raw socket, so a fault found later is the app's and not the fixture's.
namespace {
using B = HostileHttpDevice::Behaviour;

const QByteArray kGet = "GET /pingServerWithIP?ip=127.0.0.1&msg=ping HTTP/1.1\r\nHost: x\r\n\r\n";

// Reads until `enough` bytes have come, the peer closes, or the time is up.
QByteArray readFor(QTcpSocket& socket, int ms, qint64 enough = -1)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && (enough < 0 || got.size() < enough)) {
        socket.waitForReadyRead(20);
        got += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
    }
    return got;
}
} // namespace

class TestHostileHttpDevice : public QObject {
    Q_OBJECT
private slots:
    void answersWithPaddingAndFiller()
    {
        HostileHttpDevice device;
        QVERIFY(device.listen());
        HostileHttpDevice::Plan plan;
        plan.body = "CAST_OFF";
        plan.fillerBodyBytes = 3 << 20;
        plan.headerPaddingBytes = 1 << 20;
        device.setPlan(plan);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, device.port());
        QVERIFY(socket.waitForConnected(2000));
        socket.write("POST /uploadfile HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
        const qint64 expected = (1 << 20) + (3 << 20) + 8;
        const QByteArray reply = readFor(socket, 10000, expected + 60);
        QVERIFY(reply.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(reply.contains("\r\n\r\nCAST_OFF"));
        QVERIFY(reply.size() > expected);
        QCOMPARE(device.requestBodyBytes(), qint64(5));
        QCOMPARE(device.requestsCompleted(), 1);
        QVERIFY(device.lastRequestHead().startsWith("POST /uploadfile"));
    }

    void endlessReplyKeepsComing()
    {
        HostileHttpDevice device;
        QVERIFY(device.listen());
        device.setPlan(HostileHttpDevice::Plan::of(B::Endless));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, device.port());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(kGet);
        const QByteArray got = readFor(socket, 10000, 8 << 20);
        QVERIFY(got.size() >= (8 << 20));
        QVERIFY(!got.contains("Content-Length"));
    }

    void hangStopsReadingSoTheSenderStalls()
    {
        HostileHttpDevice device;
        QVERIFY(device.listen());
        device.setPlan(HostileHttpDevice::Plan::of(B::Hang));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, device.port());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(QByteArray(64 << 20, 'u'));
        for (int i = 0; i < 20; ++i)
            socket.waitForBytesWritten(20);
        QVERIFY2(socket.bytesToWrite() > (32 << 20), QByteArray::number(socket.bytesToWrite()));
        QCOMPARE(device.requestsStarted(), 0);
        QTRY_COMPARE(device.openConnections(), 1);
        device.closeAll();
        QTRY_COMPARE(device.openConnections(), 0);
    }

    void slowReaderTakesTheBodyAtItsRate()
    {
        HostileHttpDevice device;
        QVERIFY(device.listen());
        HostileHttpDevice::Plan plan;
        plan.readBytesPerSecond = 4 << 20;
        device.setPlan(plan);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, device.port());
        QVERIFY(socket.waitForConnected(2000));
        const qint64 size = 8 << 20;
        socket.write("POST /uploadfile HTTP/1.1\r\nContent-Length: " + QByteArray::number(size) +
                     "\r\n\r\n");
        socket.write(QByteArray(size, 'u'));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 500)
            socket.waitForBytesWritten(20);
        QVERIFY2(device.requestBodyBytes() < size / 2,
                 QByteArray::number(device.requestBodyBytes()));
        while (clock.elapsed() < 10000 && device.requestsCompleted() == 0)
            socket.waitForBytesWritten(20);
        QCOMPARE(device.requestBodyBytes(), size);
        QVERIFY2(clock.elapsed() >= 1500, QByteArray::number(clock.elapsed()));
    }

    void trickleIsSlowThenTheRestComesAtOnce()
    {
        HostileHttpDevice device;
        QVERIFY(device.listen());
        HostileHttpDevice::Plan plan;
        plan.behaviour = B::Trickle;
        plan.body = "Device is busy";
        plan.trickleIntervalMs = 100;
        plan.trickleBytes = 3;
        device.setPlan(plan);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, device.port());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(kGet);
        QCOMPARE(readFor(socket, 250), QByteArray("HT"));
        const QByteArray rest = readFor(socket, 3000, 60);
        QVERIFY(rest.startsWith("TP/1.1 200"));
        QVERIFY(rest.endsWith("Device is busy"));
    }

    void closesMidReplyOrAtOnce_data()
    {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<bool>("someBytes");
        QTest::newRow("mid reply") << int(B::CloseMidReply) << true;
        QTest::newRow("at once") << int(B::CloseAtOnce) << false;
    }
    void closesMidReplyOrAtOnce()
    {
        QFETCH(int, behaviour);
        QFETCH(bool, someBytes);
        HostileHttpDevice device;
        QVERIFY(device.listen());
        HostileHttpDevice::Plan plan;
        plan.behaviour = B(behaviour);
        plan.body = QByteArray(100, 'b');
        device.setPlan(plan);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, device.port());
        QVERIFY(socket.waitForConnected(2000));
        socket.write(kGet);
        const QByteArray got = readFor(socket, 3000);
        QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(!got.isEmpty(), someBytes);
        QVERIFY(!got.endsWith(QByteArray(100, 'b')));
    }
};

QTEST_MAIN(TestHostileHttpDevice)
#include "tst_hostilehttpdevice.moc"

#include "RecordingHttpServer.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

// The fixture itself: what other tests rely on when they read what it recorded.
class TestRecordingHttpServer : public QObject {
    Q_OBJECT

    static QByteArray readResponse(QTcpSocket& socket, int timeoutMs = 3000)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs && socket.state() == QAbstractSocket::ConnectedState) {
            if (socket.waitForReadyRead(50))
                got += socket.readAll();
            else
                QCoreApplication::processEvents();
            if (got.contains("\r\n\r\n") && got.endsWith("\r\n\r\n") == false)
                break;
        }
        return got + socket.readAll();
    }

private slots:
    void recordsRequestExactlyAndAnswers()
    {
        RecordingHttpServer server;
        QVERIFY(server.listen());
        server.setReply(ScriptedReply::withStatus(404, "nope"));
        QTcpSocket socket;
        socket.connectToHost(server.address(), server.port());
        QVERIFY(socket.waitForConnected(3000));
        socket.write("POST /a?x=1&y=a%20b HTTP/1.1\r\nB-Second: 2\r\nA-First: one, two\r\n"
                     "Content-Length: 5\r\n\r\nhel");
        socket.flush();
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), 0); // the body is not complete yet
        socket.write("lo");
        QVERIFY(server.waitForRequests(1));

        const RecordedRequest r = server.requests().at(0);
        QCOMPARE(r.requestLine, QByteArray("POST /a?x=1&y=a%20b HTTP/1.1"));
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.target, QByteArray("/a?x=1&y=a%20b"));
        QCOMPARE(r.headerNames(), (QList<QByteArray>{"B-Second", "A-First", "Content-Length"}));
        QCOMPARE(r.header("a-first"), QByteArray("one, two"));
        QVERIFY(!r.hasHeader("Accept"));
        QCOMPARE(r.body, QByteArray("hello"));

        const QByteArray response = readResponse(socket);
        QVERIFY2(response.startsWith("HTTP/1.1 404 Not Found\r\n"), response.constData());
        QVERIFY(response.endsWith("\r\n\r\nnope"));
    }

    void answersLateAndTrickles()
    {
        RecordingHttpServer server;
        QVERIFY(server.listen());
        ScriptedReply reply = ScriptedReply::ok("0123456789");
        reply.delayMs = 200;
        reply.trickleBytes = 4;
        reply.trickleIntervalMs = 30;
        server.setReply(reply);
        QTcpSocket socket;
        socket.connectToHost(server.address(), server.port());
        QVERIFY(socket.waitForConnected(3000));
        QElapsedTimer clock;
        clock.start();
        socket.write("GET / HTTP/1.1\r\n\r\n");
        QVERIFY(server.waitForRequests(1));
        QTest::qWait(100);
        QCOMPARE(socket.bytesAvailable(), 0); // nothing before the delay
        QTRY_VERIFY_WITH_TIMEOUT((socket.bytesAvailable() > 0), 3000);
        QVERIFY(clock.elapsed() >= 190);
        QByteArray all = socket.readAll();
        const qint64 firstByteAt = clock.elapsed();
        QVERIFY(all.size() < 20); // pieces, not the whole response
        QTRY_VERIFY_WITH_TIMEOUT((all += socket.readAll()).endsWith("0123456789"), 3000);
        // 49 bytes in pieces of 4 with 30 ms between them.
        QVERIFY(clock.elapsed() - firstByteAt >= 250);
        QVERIFY(all.startsWith("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"));
    }

    void closesAtOnceOrNeverAnswers()
    {
        RecordingHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([](const RecordedRequest& r) {
            return ScriptedReply::of(r.target == "/close" ? ScriptedReply::Behaviour::CloseAtOnce
                                                          : ScriptedReply::Behaviour::NeverAnswer);
        });
        QTcpSocket closing, waiting;
        closing.connectToHost(server.address(), server.port());
        waiting.connectToHost(server.address(), server.port());
        QVERIFY(closing.waitForConnected(3000) && waiting.waitForConnected(3000));
        closing.write("GET /close HTTP/1.1\r\n\r\n");
        waiting.write("GET /wait HTTP/1.1\r\n\r\n");
        QVERIFY(server.waitForRequests(2));
        QTRY_COMPARE_WITH_TIMEOUT(closing.state(), QAbstractSocket::UnconnectedState, 3000);
        QCOMPARE(closing.bytesAvailable(), 0);
        QTest::qWait(100);
        QCOMPARE(waiting.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(waiting.bytesAvailable(), 0);
        QCOMPARE(server.openConnections(), 1);
        server.dropConnections();
        QTRY_COMPARE_WITH_TIMEOUT(waiting.state(), QAbstractSocket::UnconnectedState, 3000);
    }

    void listensOnAGivenAddressAndPort()
    {
        // Any 127.x address is on lo; a fixed port would need a private namespace, so port 0.
        RecordingHttpServer server;
        QVERIFY2(server.listen(QHostAddress(QStringLiteral("127.0.0.2"))),
                 qPrintable(server.errorString()));
        QCOMPARE(server.address(), QHostAddress(QStringLiteral("127.0.0.2")));
        QVERIFY(server.authority().startsWith(QLatin1String("127.0.0.2:")));
    }
};

QTEST_GUILESS_MAIN(TestRecordingHttpServer)
#include "tst_recordinghttpserver.moc"

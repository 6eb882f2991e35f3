#include "HostileHttpDevice.h"
#include "RecordingHttpServer.h"
#include "TestHttpClient.h"
#include "control/HttpClient.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <thread>

namespace {

// What one result delivered, read as body, response and error, each present or absent, and on
// which thread.
struct Completion {
    std::optional<QByteArray> body;
    std::optional<HttpResult> response;
    std::optional<QString> error;
    QThread* thread = nullptr;
};

class CompletionRecorder {
public:
    HttpHandler handler()
    {
        return [this](const HttpResult& result) {
            QMutexLocker lock(&m_mutex);
            if (result.isTransportError())
                m_done.push_back(
                    {std::nullopt, std::nullopt, result.transportError, QThread::currentThread()});
            else
                m_done.push_back({result.body, result, std::nullopt, QThread::currentThread()});
        };
    }
    int count() const
    {
        QMutexLocker lock(&m_mutex);
        return int(m_done.size());
    }
    Completion at(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_done.at(size_t(i));
    }
    bool waitFor(int n, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return count() >= n; }, timeoutMs);
    }

private:
    mutable QMutex m_mutex;
    std::vector<Completion> m_done;
};

HttpRequest get(const RecordingHttpServer& server, const QByteArray& path = "/x")
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://") + server.authority() + QString::fromLatin1(path));
    return request;
}

} // namespace

Q_DECLARE_METATYPE(ScriptedReply)

class TestHttpClient : public QObject {
    Q_OBJECT
private slots:
    // Any HTTP answer is an answer: body, status, no error, on the caller's thread.
    void everyStatusIsAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {200, 201, 204, 301, 304, 400, 401, 403, 404, 407, 409, 500, 503, 599})
            QTest::addRow("%d", status) << status;
    }

    void everyStatusIsAnAnswer()
    {
        QFETCH(int, status);
        RecordingHttpServer server;
        QVERIFY(server.listen());
        // 204 and 304 carry no body.
        const bool bodiless = status == 204 || status == 304;
        const QByteArray body = bodiless ? QByteArray() : "answer " + QByteArray::number(status);
        server.setReply(ScriptedReply::withStatus(status, body));
        CompletionRecorder done;
        testHttpClient().send(get(server), this, done.handler());
        QVERIFY(done.waitFor(1));

        const Completion c = done.at(0);
        QVERIFY2(!c.error, qPrintable(c.error.value_or(QString())));
        QVERIFY(c.body.has_value());
        QCOMPARE(*c.body, body);
        QVERIFY(c.response.has_value());
        QCOMPARE(c.response->statusCode, status);
        QCOMPARE(c.thread, QThread::currentThread());
        QCOMPARE(server.requestCount(), 1); // and no second try of any kind
    }

    // A redirect is the device's answer: its status, its body, and no request to where it
    // points (which a hostile device would pick).
    void aRedirectIsTheAnswer_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d", status) << status;
    }
    void aRedirectIsTheAnswer()
    {
        QFETCH(int, status);
        RecordingHttpServer server;
        QVERIFY(server.listen());
        server.setResponder([&](const RecordedRequest& r) {
            if (r.target == "/final")
                return ScriptedReply::ok("landed");
            ScriptedReply moved = ScriptedReply::withStatus(status, "moved");
            moved.headers = {{"Location", "/final"}};
            return moved;
        });
        HttpRequest request = get(server, "/first");
        request.method = "POST";
        request.body = "once";
        CompletionRecorder done;
        testHttpClient().send(request, this, done.handler());
        QVERIFY(done.waitFor(1));
        QVERIFY(!done.at(0).error);
        QCOMPARE(done.at(0).response->statusCode, status);
        QCOMPARE(done.at(0).body.value_or(QByteArray()), QByteArray("moved"));
        QTest::qWait(100);
        QCOMPARE(server.requestCount(), 1);
    }

    // Interim replies are skipped: the answer is the final one, whether 1xx came first or not.
    void interimRepliesAreSkipped()
    {
        RecordingHttpServer server;
        QVERIFY(server.listen());
        ScriptedReply interim = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
        interim.body = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
                       "HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 8\r\n\r\nCAST_OFF";
        server.setReply(interim);
        CompletionRecorder done;
        testHttpClient().send(get(server), this, done.handler());
        QVERIFY(done.waitFor(1));
        QVERIFY2(!done.at(0).error, qPrintable(done.at(0).error.value_or(QString())));
        QCOMPARE(done.at(0).response->statusCode, 200);
        QCOMPARE(done.at(0).body.value_or(QByteArray()), QByteArray("CAST_OFF"));
        // The headers are the final answer's only.
        const auto headers = done.at(0).response->headers;
        QCOMPARE(headers.size(), 2);
        QCOMPARE(headers.at(0), (QPair<QByteArray, QByteArray>("X-Final", "yes")));
    }

    // A failed exchange: an error, and neither body nor response.
    void transportFailures_data()
    {
        QTest::addColumn<ScriptedReply>("reply");
        QTest::newRow("closed at once") << ScriptedReply::of(ScriptedReply::Behaviour::CloseAtOnce);
        ScriptedReply cut = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
        cut.body = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc";
        QTest::newRow("cut off in the body") << cut;
        ScriptedReply cut404 = cut;
        cut404.body = "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\nabc";
        QTest::newRow("a 404 cut off in the body") << cut404;
        ScriptedReply junk = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
        junk.body = "hello there\r\n\r\n";
        QTest::newRow("not HTTP") << junk;
        // libcurl alone reads these as "HTTP/1.0 200".
        for (const QByteArray& line : {QByteArray("HTTP/\xcf\xd2"
                                                  "1 204 No Content"),
                                       QByteArray("HTTP/2\r1 .1"), QByteArray("HTTP/1.1 2000 OK"),
                                       QByteArray("HTTP/1.1 20 OK"), QByteArray("HTTP/1.1 OK")}) {
            ScriptedReply odd = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
            odd.body = line + "\r\nContent-Length: 8\r\n\r\nCAST_OFF";
            QTest::addRow("status line %s", line.toPercentEncoding().constData()) << odd;
        }
    }

    void transportFailures()
    {
        QFETCH(ScriptedReply, reply);
        RecordingHttpServer server;
        QVERIFY(server.listen());
        server.setReply(reply);
        CompletionRecorder done;
        testHttpClient().send(get(server), this, done.handler());
        QVERIFY(done.waitFor(1));
        const Completion c = done.at(0);
        QVERIFY(c.error.has_value());
        QVERIFY(!c.body.has_value());
        QVERIFY(!c.response.has_value());
    }

    // A large answer is an answer; one that never ends is cut off as a failure at the limit,
    // rather than kept in memory until it runs out.
    void replySizeLimit_data()
    {
        QTest::addColumn<bool>("endless");
        QTest::newRow("10 MiB") << false;
        QTest::newRow("never ends") << true;
    }
    void replySizeLimit()
    {
        QFETCH(bool, endless);
        HostileHttpDevice device;
        QVERIFY(device.listen());
        HostileHttpDevice::Plan plan = HostileHttpDevice::Plan::of(
            endless ? HostileHttpDevice::Behaviour::Endless : HostileHttpDevice::Behaviour::Answer);
        plan.body = "CAST_OFF";
        plan.fillerBodyBytes = 10 << 20;
        device.setPlan(plan);
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(device.port()));
        CompletionRecorder done;
        testHttpClient().send(request, this, done.handler());
        QVERIFY(done.waitFor(1, 20000));
        const Completion c = done.at(0);
        if (endless) {
            QVERIFY(c.error.has_value());
            QVERIFY(!c.body.has_value() && !c.response.has_value());
        } else {
            QVERIFY(!c.error);
            QCOMPARE(c.body->size(), qsizetype(8 + (10 << 20)));
            QVERIFY(c.body->startsWith("CAST_OFF"));
        }
    }

    void connectionRefused()
    {
        quint16 port = 0;
        {
            RecordingHttpServer probe;
            QVERIFY(probe.listen());
            port = probe.port(); // free again once the probe goes
        }
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
        CompletionRecorder done;
        testHttpClient().send(request, this, done.handler());
        QVERIFY(done.waitFor(1));
        QVERIFY(done.at(0).error.has_value());
        QVERIFY(!done.at(0).body.has_value());
    }

    // The timeout counts silence, not the whole exchange: a slow trickle gets through, a device
    // that says nothing is given up on.
    void timeoutIsInactivity()
    {
        RecordingHttpServer server;
        QVERIFY(server.listen());
        ScriptedReply slow = ScriptedReply::ok(QByteArray(12, 'x'));
        slow.trickleBytes = 1;
        slow.trickleIntervalMs = 100; // about 1.2 s in all, never 400 ms quiet
        slow.trickleBodyOnly = true;  // the head at once, then the body a byte at a time
        server.setResponder([&](const RecordedRequest& r) {
            return r.target == "/slow" ? slow
                                       : ScriptedReply::of(ScriptedReply::Behaviour::NeverAnswer);
        });
        CompletionRecorder slowDone, silentDone;
        HttpRequest slowRequest = get(server, "/slow");
        slowRequest.timeoutMs = 400;
        HttpRequest silentRequest = get(server, "/silent");
        silentRequest.timeoutMs = 400;
        QElapsedTimer clock;
        clock.start();
        testHttpClient().send(slowRequest, this, slowDone.handler());
        testHttpClient().send(silentRequest, this, silentDone.handler());

        QVERIFY(silentDone.waitFor(1));
        const qint64 silentAfter = clock.elapsed();
        QVERIFY(silentDone.at(0).error.has_value());
        QVERIFY2(silentAfter >= 350 && silentAfter < 3000,
                 qPrintable(QString::number(silentAfter)));

        QVERIFY(slowDone.waitFor(1));
        QVERIFY2(!slowDone.at(0).error, qPrintable(slowDone.at(0).error.value_or(QString())));
        QCOMPARE(slowDone.at(0).body.value_or(QByteArray()), QByteArray(12, 'x'));
        QVERIFY(clock.elapsed() >= 1000);
    }

    void countsOutstandingRequestsFromTheHandOver()
    {
        RecordingHttpServer server;
        QVERIFY(server.listen());
        server.setReply(ScriptedReply::of(ScriptedReply::Behaviour::NeverAnswer));
        const int before = testHttpClient().outstandingRequests();
        CompletionRecorder done;
        HttpRequest request = get(server);
        request.timeoutMs = 300;
        testHttpClient().send(request, this, done.handler());
        testHttpClient().send(request, this, done.handler());
        QCOMPARE(testHttpClient().outstandingRequests(), before + 2);
        QVERIFY(done.waitFor(2));
        QTRY_COMPARE(testHttpClient().outstandingRequests(), before);
    }

    void sendsMethodHeadersInOrderAndBody()
    {
        RecordingHttpServer server;
        QVERIFY(server.listen());
        HttpRequest request = get(server, "/p?a=1&b=two");
        request.method = "POST";
        request.headers = {{"X-Second", "2"}, {"X-First", "1"}};
        request.body = "{\"k\":1}";
        CompletionRecorder done;
        testHttpClient().send(request, this, done.handler());
        QVERIFY(done.waitFor(1));
        const RecordedRequest r = server.requests().at(0);
        QCOMPARE(r.requestLine, QByteArray("POST /p?a=1&b=two HTTP/1.1"));
        const QList<QByteArray> names = r.headerNames();
        QVERIFY(names.indexOf("X-Second") >= 0);
        QVERIFY(names.indexOf("X-Second") < names.indexOf("X-First"));
        QCOMPARE(r.body, QByteArray("{\"k\":1}"));
        QCOMPARE(r.header("Content-Length"), QByteArray("7"));
    }

    // A cancelled request ends at once, whatever it is doing, and nothing more of it is sent:
    // its completion runs once, with an error; the device is left with a broken-off exchange.
    void cancellationEndsTheRequestAtOnce_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("before it starts") << QStringLiteral("before");
        QTest::newRow("while the body goes out") << QStringLiteral("body");
        QTest::newRow("while it waits for the answer") << QStringLiteral("answer");
    }
    void cancellationEndsTheRequestAtOnce()
    {
        QFETCH(QString, when);
        HostileHttpDevice device;
        QVERIFY(device.listen());
        HostileHttpDevice::Plan plan = HostileHttpDevice::Plan::of(
            when == QLatin1String("answer") ? HostileHttpDevice::Behaviour::ReadAndHang
                                            : HostileHttpDevice::Behaviour::Answer);
        plan.readBytesPerSecond = 2 << 20; // a 16 MiB body takes eight seconds
        device.setPlan(plan);
        const QByteArray payload(when == QLatin1String("body") ? 16 << 20 : 100, 'b');
        HttpRequest request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/uploadfile").arg(device.port()));
        request.method = "POST";
        request.bodyLength = payload.size();
        request.bodyDevice = [payload] {
            auto buffer = std::make_unique<QBuffer>();
            buffer->setData(payload);
            buffer->open(QIODevice::ReadOnly);
            return std::unique_ptr<QIODevice>(std::move(buffer));
        };
        auto cancellation = std::make_shared<HttpCancellation>();
        request.cancellation = cancellation;
        if (when == QLatin1String("before"))
            cancellation->cancel();
        CompletionRecorder done;
        testHttpClient().send(request, this, done.handler());
        if (when == QLatin1String("body"))
            QTRY_VERIFY_WITH_TIMEOUT(device.requestBodyBytes() > (1 << 20), 5000);
        if (when == QLatin1String("answer"))
            QTRY_COMPARE_WITH_TIMEOUT(device.requestsCompleted(), 1, 5000);
        QElapsedTimer clock;
        clock.start();
        if (when != QLatin1String("before"))
            std::thread([cancellation] { cancellation->cancel(); }).join(); // from any thread
        QVERIFY(done.waitFor(1, 2000));
        const qint64 endedMs = clock.elapsed();
        QVERIFY2(endedMs < 200, qPrintable(QString::number(endedMs)));
        QVERIFY(done.at(0).error.has_value());
        QVERIFY(!done.at(0).body && !done.at(0).response);
        // The device reads at its own slow pace through what the kernel had already taken (some
        // megabytes on loopback) before it sees the close: seconds, though nothing more is sent.
        QTRY_COMPARE_WITH_TIMEOUT(device.openConnections(), 0, 10000);
        const qint64 bodyBytes = device.requestBodyBytes();
        QTest::qWait(300);
        QCOMPARE(done.count(), 1);
        QCOMPARE(device.requestBodyBytes(), bodyBytes); // nothing more went out
        if (when == QLatin1String("before"))
            QCOMPARE(device.connectionsAccepted(), 0);
        if (when == QLatin1String("body"))
            QCOMPARE(device.requestsCompleted(), 0);
        cancellation->cancel(); // again, after the end: nothing happens
        QTRY_COMPARE(testHttpClient().outstandingRequests(), 0);
    }

    void describesAResponseOnOneLine()
    {
        const HttpResult response =
            HttpResult::answer(404, QUrl(QStringLiteral("http://10.0.0.5:5000/ws")),
                               {{"Content-Length", "3"}, {"Server", "device"}}, "abc");
        const QString line = response.description();
        QVERIFY(!line.contains(QLatin1Char('\n')));
        QVERIFY(line.contains(QLatin1String("http://10.0.0.5:5000/ws")));
        QVERIFY(line.contains(QLatin1String("404")));
        QVERIFY(line.contains(QLatin1String("Content-Length: 3")));
        QVERIFY(line.contains(QLatin1String("Server: device")));
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"

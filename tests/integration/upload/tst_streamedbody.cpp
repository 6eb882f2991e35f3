#include "RecordingHttpServer.h"
#include "control/CurlHttpClient.h"
#include "upload/MultipartBodyDevice.h"

#include <QBuffer>
#include <QTest>

// A body streamed from a device (an upload's), through the one HTTP client, against a real server
// on a free loopback port: how answers are framed, and which endings are transport failures.
class TestStreamedBody : public QObject {
    Q_OBJECT
private slots:
    void init();
    void answersAndFailures_data();
    void answersAndFailures();
    void sendsTheBodyWithProgress();
    void refusedConnectionIsAnError();

private:
    struct Outcome {
        bool done = false;
        std::optional<QByteArray> body;
        std::optional<HttpResult> response;
        std::optional<QString> error;
    };
    std::shared_ptr<Outcome> send(HttpRequest request);

    std::unique_ptr<RecordingHttpServer> m_server;
    CurlHttpClient m_client;
};

void TestStreamedBody::init()
{
    m_server = std::make_unique<RecordingHttpServer>();
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

std::shared_ptr<TestStreamedBody::Outcome> TestStreamedBody::send(HttpRequest request)
{
    // The result comes to this thread.
    auto outcome = std::make_shared<Outcome>();
    m_client.send(std::move(request), this, [outcome](const HttpResult& result) {
        if (result.isTransportError()) {
            outcome->error = result.transportError;
        } else {
            outcome->body = result.body;
            outcome->response = result;
        }
        outcome->done = true;
    });
    const bool done = QTest::qWaitFor([&] { return outcome->done; }, 10000);
    return done ? outcome : std::make_shared<Outcome>();
}

void TestStreamedBody::answersAndFailures_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<int>("status"); // 0: a transport failure
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("200 with a length") << ScriptedReply::ok("fine") << 200 << QByteArray("fine");
    QTest::newRow("500") << ScriptedReply::withStatus(500, "oops") << 500 << QByteArray("oops");
    QTest::newRow("204 without a body") << ScriptedReply::withStatus(204) << 204 << QByteArray("");
    ScriptedReply chunked = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
    chunked.body =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
    QTest::newRow("chunked") << chunked << 200 << QByteArray("abcde");
    // A chunk size no answer can hold, or a negative one: malformed framing, a failed exchange,
    // not arithmetic that runs past the buffer.
    ScriptedReply hugeChunk = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
    hugeChunk.body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"
                     "7fffffffffffffff\r\nabc\r\n0\r\n\r\n";
    QTest::newRow("chunk size past any answer") << hugeChunk << 0 << QByteArray();
    ScriptedReply negativeChunk = hugeChunk;
    negativeChunk.body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"
                         "-3\r\nabc\r\n0\r\n\r\n";
    QTest::newRow("negative chunk size") << negativeChunk << 0 << QByteArray();
    // Interim replies come before the answer and are no answer themselves.
    ScriptedReply interim = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
    interim.body = "HTTP/1.1 100 Continue\r\n\r\n"
                   "HTTP/1.1 102 Processing\r\nX-Step: 1\r\n\r\n"
                   "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\noops";
    QTest::newRow("100 and 102, then the answer") << interim << 500 << QByteArray("oops");
    ScriptedReply closeDelimited = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
    closeDelimited.body = "HTTP/1.0 201 Created\r\n\r\nuntil the end";
    QTest::newRow("body up to the close") << closeDelimited << 201 << QByteArray("until the end");
    ScriptedReply trickled = ScriptedReply::ok("slowly");
    trickled.trickleBytes = 5;
    trickled.trickleIntervalMs = 10;
    QTest::newRow("trickled answer") << trickled << 200 << QByteArray("slowly");
    ScriptedReply cutOff = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
    cutOff.body = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort";
    QTest::newRow("cut off mid-body") << cutOff << 0 << QByteArray();
    QTest::newRow("closed at once")
        << ScriptedReply::of(ScriptedReply::Behaviour::CloseAtOnce) << 0 << QByteArray();
    ScriptedReply notHttp = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
    notHttp.body = "SSH-2.0-OpenSSH\r\n\r\n";
    QTest::newRow("not HTTP") << notHttp << 0 << QByteArray();
    QTest::newRow("never answers: the inactivity limit")
        << ScriptedReply::of(ScriptedReply::Behaviour::NeverAnswer) << 0 << QByteArray();
}

void TestStreamedBody::answersAndFailures()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_server->setReply(reply);

    HttpRequest request;
    request.url = QUrl("http://" + m_server->authority() + "/uploadfile");
    request.method = "POST";
    request.timeoutMs = 300;
    request.bodyLength = 4;
    request.bodyDevice = [] {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData("body");
        buffer->open(QIODevice::ReadOnly);
        return std::unique_ptr<QIODevice>(std::move(buffer));
    };
    const auto outcome = send(std::move(request));
    QVERIFY(outcome->done);
    if (status == 0) {
        QVERIFY(outcome->error.has_value());
        QVERIFY(!outcome->body && !outcome->response);
        return;
    }
    QVERIFY2(!outcome->error, qPrintable(outcome->error.value_or(QString())));
    QCOMPARE(outcome->response->statusCode, status);
    QCOMPARE(outcome->body.value(), body);
}

void TestStreamedBody::sendsTheBodyWithProgress()
{
    m_server->setReply(ScriptedReply::ok("ok"));
    QByteArray payload(3 * 1024 * 1024 + 5, 'x');
    for (qsizetype i = 0; i < payload.size(); ++i)
        payload[i] = char(i % 251);

    HttpRequest request;
    request.url = QUrl("http://" + m_server->authority() + "/uploadfile");
    request.method = "POST";
    request.headers = {{"Content-Type", "x/y"},
                       {"Content-Length", QByteArray::number(payload.size())},
                       {"srcfilename", "n"}};
    request.bodyLength = payload.size();
    request.bodyDevice = [payload] {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(payload);
        buffer->open(QIODevice::ReadOnly);
        return std::unique_ptr<QIODevice>(std::move(buffer));
    };
    auto progress = std::make_shared<QList<qint64>>();
    request.uploadProgress = [progress](qint64 sent, qint64 total) {
        if (total == 3 * 1024 * 1024 + 5)
            progress->append(sent);
    };
    const auto outcome = send(std::move(request));
    QVERIFY(outcome->response);
    QCOMPARE(m_server->requestCount(), 1);
    const RecordedRequest recorded = m_server->requests().first();
    QCOMPARE(recorded.requestLine, QByteArray("POST /uploadfile HTTP/1.1"));
    // Nothing but the caller's headers and Host: no Accept, no Expect: 100-continue.
    QCOMPARE(recorded.headerNames(), (QList<QByteArray>{"Host", "Content-Type", "Content-Length",
                                                        "srcfilename", "Connection"}));
    QVERIFY(recorded.body == payload);
    QVERIFY(progress->size() >= 4);
    QCOMPARE(progress->last(), qint64(payload.size()));
    QVERIFY(std::is_sorted(progress->begin(), progress->end()));
}

void TestStreamedBody::refusedConnectionIsAnError()
{
    const QString authority = m_server->authority();
    m_server.reset(); // nothing listens there now
    HttpRequest request;
    request.url = QUrl("http://" + authority + "/uploadfile");
    request.method = "POST";
    request.body = "x";
    const auto outcome = send(std::move(request));
    QVERIFY(outcome->done);
    QVERIFY(outcome->error.has_value());
    QVERIFY(!outcome->response);
}

QTEST_GUILESS_MAIN(TestStreamedBody)
#include "tst_streamedbody.moc"

#include "HostileHttpDevice.h"
#include "MultipartBodyDevice.h"
#include "RecordingHttpServer.h"
#include "StreamedUploadClient.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QMutex>
#include <QTest>

namespace {
// A body of zeros of any length, made as it is read.
class ZeroDevice : public QIODevice {
public:
    explicit ZeroDevice(qint64 length) : m_left(length) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_left + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min(max, m_left);
        std::memset(data, 0, size_t(n));
        m_left -= n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_left;
};
} // namespace

// The streaming client's side of HttpClient's contract, against a real server on a free
// loopback port: how answers are framed, and which endings are transport failures.
class TestStreamedUploadClient : public QObject {
    Q_OBJECT
private slots:
    void init();
    void answersAndFailures_data();
    void answersAndFailures();
    void sendsTheBodyWithProgress();
    void refusedConnectionIsAnError();
    void cancelEndsTheRequestAtOnce_data();
    void cancelEndsTheRequestAtOnce();

private:
    struct Outcome {
        bool done = false;
        std::optional<QByteArray> body;
        std::optional<HttpResponse> response;
        std::optional<QString> error;
    };
    std::shared_ptr<Outcome> send(HttpRequest request);

    std::unique_ptr<RecordingHttpServer> m_server;
    StreamedUploadClient m_client;
};

void TestStreamedUploadClient::init()
{
    m_server = std::make_unique<RecordingHttpServer>();
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

std::shared_ptr<TestStreamedUploadClient::Outcome>
TestStreamedUploadClient::send(HttpRequest request)
{
    // The completion runs on the request's own thread.
    auto outcome = std::make_shared<Outcome>();
    auto mutex = std::make_shared<QMutex>();
    m_client.send(std::move(request), [outcome, mutex](std::optional<QByteArray> body,
                                                       std::optional<HttpResponse> response,
                                                       std::optional<QString> error) {
        QMutexLocker lock(mutex.get());
        outcome->body = std::move(body);
        outcome->response = std::move(response);
        outcome->error = std::move(error);
        outcome->done = true;
    });
    const bool done = QTest::qWaitFor(
        [&] {
            QMutexLocker lock(mutex.get());
            return outcome->done;
        },
        10000);
    QMutexLocker lock(mutex.get());
    return done ? outcome : std::make_shared<Outcome>();
}

void TestStreamedUploadClient::answersAndFailures_data()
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
    // A chunk size no answer can hold, or a negative one: malformed framing, not arithmetic that
    // runs past the buffer.
    ScriptedReply hugeChunk = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
    hugeChunk.body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"
                     "7fffffffffffffff\r\nabc\r\n0\r\n\r\n";
    QTest::newRow("chunk size past any answer") << hugeChunk << 200 << QByteArray("ab");
    ScriptedReply negativeChunk = hugeChunk;
    negativeChunk.body = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"
                         "-3\r\nabc\r\n0\r\n\r\n";
    QTest::newRow("negative chunk size") << negativeChunk << 200 << QByteArray("ab");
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

void TestStreamedUploadClient::answersAndFailures()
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

void TestStreamedUploadClient::sendsTheBodyWithProgress()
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
    QCOMPARE(recorded.headerNames(), (QList<QByteArray>{"Host", "Content-Type", "Content-Length",
                                                        "srcfilename", "Connection"}));
    QVERIFY(recorded.body == payload);
    QVERIFY(progress->size() >= 4);
    QCOMPARE(progress->last(), qint64(payload.size()));
    QVERIFY(std::is_sorted(progress->begin(), progress->end()));
}

void TestStreamedUploadClient::refusedConnectionIsAnError()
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

void TestStreamedUploadClient::cancelEndsTheRequestAtOnce_data()
{
    QTest::addColumn<QString>("when"); // before, body, answer
    QTest::newRow("before it starts: nothing connects") << "before";
    QTest::newRow("while the body goes out to a slow reader") << "body";
    QTest::newRow("while the answer is due") << "answer";
}

void TestStreamedUploadClient::cancelEndsTheRequestAtOnce()
{
    QFETCH(QString, when);
    HostileHttpDevice device;
    QVERIFY(device.listen());
    HostileHttpDevice::Plan plan =
        HostileHttpDevice::Plan::of(when == "answer" ? HostileHttpDevice::Behaviour::ReadAndHang
                                                     : HostileHttpDevice::Behaviour::Answer);
    plan.readBytesPerSecond = when == "body" ? 2 << 20 : 0;
    device.setPlan(plan);

    const qint64 length = when == "body" ? qint64(1) << 30 : 1000;
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/uploadfile").arg(device.port()));
    request.method = "POST";
    request.headers = {{"Content-Length", QByteArray::number(length)}};
    request.bodyLength = length;
    request.bodyDevice = [length] {
        return std::unique_ptr<QIODevice>(new ZeroDevice(length));
    };
    request.cancellation = std::make_shared<HttpCancellation>();
    const auto cancellation = request.cancellation;
    if (when == "before")
        cancellation->cancel();

    auto mutex = std::make_shared<QMutex>();
    auto calls = std::make_shared<int>(0);
    auto outcome = std::make_shared<Outcome>();
    m_client.send(std::move(request), [=](std::optional<QByteArray> body,
                                          std::optional<HttpResponse> response,
                                          std::optional<QString> error) {
        QMutexLocker lock(mutex.get());
        ++*calls;
        *outcome = Outcome{true, std::move(body), std::move(response), std::move(error)};
    });
    auto done = [&] {
        QMutexLocker lock(mutex.get());
        return outcome->done;
    };
    if (when == "body")
        QTRY_VERIFY(device.requestBodyBytes() > (1 << 20));
    if (when == "answer")
        QTRY_COMPARE(device.requestsCompleted(), 1);
    QElapsedTimer clock;
    clock.start();
    cancellation->cancel();
    QVERIFY(QTest::qWaitFor(done, 5000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    {
        QMutexLocker lock(mutex.get());
        QVERIFY(outcome->error.has_value());
        QVERIFY(!outcome->response && !outcome->body);
    }

    // The device sees the connection end, with the body unfinished where it was still going.
    QTRY_COMPARE(device.openConnections(), 0);
    if (when == "before")
        QCOMPARE(device.connectionsAccepted(), 0);
    if (when == "body") {
        const qint64 received = device.requestBodyBytes();
        QVERIFY(received < length);
        QTest::qWait(200);
        QCOMPARE(device.requestBodyBytes(), received);
        QCOMPARE(device.requestsCompleted(), 0);
    }
    QTest::qWait(50);
    QMutexLocker lock(mutex.get());
    QCOMPARE(*calls, 1);
}

QTEST_GUILESS_MAIN(TestStreamedUploadClient)
#include "tst_streameduploadclient.moc"

#include "RecordingHttpServer.h"
#include "TestHttpClient.h"
#include "UploadTestSupport.h"
#include "toolkit/AlertPresenter.h"
#include "upload/UploadDataToHost.h"

#include <QTemporaryDir>
#include <QTest>

// UploadDataToHost against a real HTTP server on the device's upload port: what goes out, and
// how the upload says it ended (the caller tells the user; the upload shows no alert of its own).
// Runs in a private network namespace, where 127.0.0.2 serves as the device.
class TestUploadToHost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sendsTheRequestAndJudgesTheStatus_data();
    void sendsTheRequestAndJudgesTheStatus();
    void refusedDeviceIsReported();
    void invalidAddressSendsNothing();
    void hostileNamesArriveAsSingleHeaders_data();
    void hostileNamesArriveAsSingleHeaders();
    void fileChangedWhileSendingIsReported();

private:
    bool runUpload(UploadDataToHost& uploader, int timeoutMs = 10000);

    std::unique_ptr<RecordingHttpServer> m_server;
    RecordingAlertPresenter m_alerts;
    std::optional<UploadOutcome> m_outcome;
    std::unique_ptr<LineRecorder> m_lines;
    QTemporaryDir m_dir;
};

namespace {
const QString kDevice = QStringLiteral("127.0.0.2");

QByteArray patterned(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 13) & 0xff);
    return bytes;
}

QString boundaryOf(const RecordedRequest& request)
{
    const QByteArray type = request.header("Content-Type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    return type.startsWith(prefix) ? QString::fromLatin1(type.mid(prefix.size())) : QString();
}
} // namespace

void TestUploadToHost::initTestCase() {}

void TestUploadToHost::init()
{
    // A fresh server per case, so each sees its own requests only.
    m_server = std::make_unique<RecordingHttpServer>();
    QVERIFY2(m_server->listen(QHostAddress(kDevice), 5505), qPrintable(m_server->errorString()));
    AlertPresenter::install(&m_alerts);
    m_alerts.alerts.clear();
    m_lines = std::make_unique<LineRecorder>();
}

void TestUploadToHost::cleanup()
{
    m_server.reset();
    m_lines.reset();
    AlertPresenter::install(nullptr);
}

bool TestUploadToHost::runUpload(UploadDataToHost& uploader, int timeoutMs)
{
    m_outcome.reset();
    int ends = 0;
    uploader.httpClient = &testHttpClient();
    uploader.onEnded = [this, &ends](const UploadOutcome& outcome) {
        ++ends;
        m_outcome = outcome;
    };
    uploader.upload(this);
    const bool done = QTest::qWaitFor([&] { return ends > 0; }, timeoutMs);
    // Nothing more follows the end.
    QTest::qWait(20);
    return done && ends == 1;
}

void TestUploadToHost::sendsTheRequestAndJudgesTheStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<QString>("alert"); // empty: none

    QTest::newRow("200 from memory") << 200 << false << "";
    QTest::newRow("200 streamed") << 200 << true << "";
    QTest::newRow("500") << 500 << true << "Server error while uploading. Please try again.";
    QTest::newRow("201") << 201 << false << "File Upload failed.";
    QTest::newRow("404") << 404 << true << "File Upload failed.";
}

void TestUploadToHost::sendsTheRequestAndJudgesTheStatus()
{
    QFETCH(int, status);
    QFETCH(bool, streamed);
    QFETCH(QString, alert);
    m_server->setReply(ScriptedReply::withStatus(status, "reply"));

    const QByteArray contents = patterned(100);
    UploadDataToHost uploader;
    if (streamed) {
        QFile file(m_dir.filePath("a.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        uploader.initWithFileType("image/png", std::nullopt, "a.png", kDevice);
        uploader.fileSource =
            std::get<std::shared_ptr<UploadFile>>(UploadFile::open(file.fileName()));
    } else {
        uploader.initWithFileType("image/png", contents, "a.png", kDevice);
    }
    QVERIFY(runUpload(uploader));

    QCOMPARE(m_server->requestCount(), 1);
    const RecordedRequest request = m_server->requests().first();
    QCOMPARE(request.requestLine, QByteArray("POST /uploadfile HTTP/1.1"));
    QCOMPARE(request.header("Host"), QByteArray("127.0.0.2:5505"));
    const QString boundary = boundaryOf(request);
    QCOMPARE(boundary.size(), 45);

    // Our four headers in the order they were set, each once; Host and the rest are the client's.
    const QList<QByteArray> ours{"Content-Type", "Content-Length", "srcfilename", "filetype"};
    QList<QByteArray> names = request.headerNames();
    names.removeIf([&](const QByteArray& name) { return !ours.contains(name); });
    QCOMPARE(names, ours);
    QCOMPARE(request.header("Content-Length"), QByteArray("295"));
    QCOMPARE(request.header("srcfilename"), QByteArray("a.png"));
    QCOMPARE(request.header("filetype"), QByteArray("image/png"));
    QCOMPARE(request.body, UploadDataToHost::makeMultipartBody(contents, "my-file", "a.png",
                                                               boundary, "image/png"));

    QCOMPARE(m_outcome->ending,
             alert.isEmpty() ? UploadOutcome::Ending::Sent : UploadOutcome::Ending::Failed);
    QCOMPARE(m_outcome->failureText, alert);
    QVERIFY(m_alerts.alerts.empty());
    const QStringList lines = m_lines->stdoutLines();
    QCOMPARE(lines.value(0), QStringLiteral("Uploading..."));
    QVERIFY2(lines.value(1).startsWith(
                 "request: {Content-Type: multipart/form-data; boundary=" + boundary +
                 ", Content-Length: 295, srcfilename: a.png, filetype: image/png} 295"),
             qPrintable(lines.value(1)));
    QVERIFY2(lines.value(2).contains(QString::number(status)), qPrintable(lines.value(2)));
    QCOMPARE(lines.size(), status == 200 ? 4 : 3);
    if (status == 200)
        QCOMPARE(lines.value(3), QStringLiteral("Successfully uploaded"));
}

void TestUploadToHost::refusedDeviceIsReported()
{
    UploadDataToHost uploader;
    // Nothing listens on this address's upload port: the connection is refused.
    uploader.initWithFileType("image/png", QByteArray("x"), "a.png", QStringLiteral("127.0.0.3"));
    QVERIFY(runUpload(uploader));
    QTest::qWait(50);
    QCOMPARE(m_outcome->ending, UploadOutcome::Ending::Failed);
    QCOMPARE(m_outcome->failureText,
             QStringLiteral("\u201ca.png\u201d did not reach the display: the display refused the "
                            "connection."));
    QVERIFY(m_alerts.alerts.empty());           // the intake shows it
    QCOMPARE(m_lines->stdoutLines().size(), 2); // "Uploading..." and the request, nothing after
}

void TestUploadToHost::invalidAddressSendsNothing()
{
    UploadDataToHost uploader;
    uploader.initWithFileType("image/png", QByteArray("x"), "a.png", QStringLiteral("127.0.0.2 x"));
    QVERIFY(runUpload(uploader));
    QCOMPARE(m_server->connectionsAccepted(), 0);
    QCOMPARE(m_outcome->ending, UploadOutcome::Ending::Failed);
    QVERIFY(m_outcome->failureText.isEmpty());
    QVERIFY(m_alerts.alerts.empty());
    QCOMPARE(m_lines->stdoutLines(), QStringList{"Uploading..."});
}

void TestUploadToHost::hostileNamesArriveAsSingleHeaders_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("parameter");

    QTest::newRow("CR LF and a header of its own")
        << QStringLiteral("a\r\nX-Injected: yes\r\n.png") << QByteArray("aX-Injected: yes.png")
        << QByteArray("aX-Injected: yes.png");
    QTest::newRow("a body line of its own")
        << QStringLiteral("b\r\n\r\n--x\r\nContent-Type: text/html.png")
        << QByteArray("b--xContent-Type: text/html.png")
        << QByteArray("b--xContent-Type: text/html.png");
    QTest::newRow("quotes") << QStringLiteral("\"q\".png") << QByteArray("\"q\".png")
                            << QByteArray("%22q%22.png");
    QTest::newRow("non-ASCII as UTF-8")
        << QStringLiteral("\u00fcber \u65e5.png") << QStringLiteral("\u00fcber \u65e5.png").toUtf8()
        << QStringLiteral("\u00fcber \u65e5.png").toUtf8();
}

void TestUploadToHost::hostileNamesArriveAsSingleHeaders()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, parameter);
    m_server->setReply(ScriptedReply::ok("ok"));

    UploadDataToHost uploader;
    uploader.initWithFileType(QStringLiteral("image/png\r\nX-Type: 1"), QByteArray("data"),
                              fileName, kDevice);
    QVERIFY(runUpload(uploader));
    QCOMPARE(m_server->requestCount(), 1);
    const RecordedRequest request = m_server->requests().first();
    const QList<QByteArray> names = request.headerNames();
    QCOMPARE(names.count("srcfilename"), 1);
    QCOMPARE(names.count("filetype"), 1);
    QVERIFY(!names.contains("X-Injected"));
    QVERIFY(!names.contains("X-Type"));
    QCOMPARE(request.header("srcfilename"), header);
    QCOMPARE(request.header("filetype"), QByteArray("image/pngX-Type: 1"));

    const QByteArray partHead = request.body.left(request.body.indexOf("\r\n\r\n") + 4);
    QCOMPARE(partHead.count('\n'), 4);
    QVERIFY(partHead.contains("; filename=\"" + parameter +
                              "\"\r\nContent-Type: image/pngX-Type: 1\r\n\r\n"));
    QVERIFY(
        request.body.endsWith("\r\n\r\ndata\r\n--" + boundaryOf(request).toLatin1() + "--\r\n"));
    QCOMPARE(m_outcome->ending, UploadOutcome::Ending::Sent);
}

void TestUploadToHost::fileChangedWhileSendingIsReported()
{
    const QString path = m_dir.filePath("shrinks.mov");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(patterned(64 * 1024));
    file.close();

    UploadDataToHost uploader;
    uploader.initWithFileType("video/mov", std::nullopt, "shrinks.mov", kDevice);
    uploader.fileSource = std::get<std::shared_ptr<UploadFile>>(UploadFile::open(path));
    QVERIFY(QFile::resize(path, 100));
    QVERIFY(runUpload(uploader));
    QCOMPARE(m_outcome->ending, UploadOutcome::Ending::Failed);
    QCOMPARE(m_outcome->failureText,
             QStringLiteral("\u201cshrinks.mov\u201d could not be read while it was being sent."));
    QCOMPARE(m_server->requestCount(), 0); // the body never completed
}

QTEST_GUILESS_MAIN(TestUploadToHost)
#include "tst_uploadtohost.moc"

#include "PrintedLines.h"
#include "RecordingHttpServer.h"
#include "TestHttpClient.h"
#include "control/HttpTouchbackRequester.h"
#include "control/PingServer.h"
#include "control/TriggerCastingApp.h"
#include "toolkit/AlertPresenter.h"
#include "upload/UploadDataToHost.h"
#include "upload/UploadFile.h"

#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// What a device sees of each call, and what the user is told, when the device misbehaves on the
// wire: every call is one request (a device that drops the connection never gets it twice), a
// redirect is the answer and never followed, interim replies are skipped, and no proxy is ever
// used. The four requests (ping, touchback enable, cast trigger, upload) through the real
// HTTP client, to a device on 127.0.0.2 in a private network namespace.
namespace {

const QString kLoopbackDevice = QStringLiteral("127.0.0.2");

enum class Kind { Ping, Enable, Cast, Upload };

ControlEnvironment withLocalAddress()
{
    return {[](const std::optional<QString>&) { return QStringLiteral("10.1.2.3"); },
            &testHttpClient()};
}

struct PingOutcome {
    QMutex mutex;
    QList<QPair<bool, QString>> reports;
    QList<QPair<bool, QString>> get()
    {
        QMutexLocker lock(&mutex);
        return reports;
    }
};

ScriptedReply raw(const QByteArray& bytes)
{
    ScriptedReply reply = ScriptedReply::of(ScriptedReply::Behaviour::Raw);
    reply.body = bytes;
    return reply;
}

// Nothing under way, and every result handed over.
bool settle()
{
    const bool settled =
        QTest::qWaitFor([] { return testHttpClient().outstandingRequests() == 0; }, 10000);
    QCoreApplication::processEvents();
    return settled;
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(ScriptedReply)

class TestRequestTrust : public QObject {
    Q_OBJECT
    std::unique_ptr<RecordingHttpServer> m_control; // 127.0.0.2:5000
    std::unique_ptr<RecordingHttpServer> m_upload;  // 127.0.0.2:5505
    std::shared_ptr<PingOutcome> m_ping;
    std::unique_ptr<TriggerCastingApp> m_cast;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<PrintedLines> m_lines;
    QTemporaryDir m_dir;
    QString m_device = kLoopbackDevice;

    bool listenAt(const QString& device)
    {
        m_device = device;
        m_control = std::make_unique<RecordingHttpServer>();
        m_upload = std::make_unique<RecordingHttpServer>();
        return m_control->listen(QHostAddress(device), 5000) &&
               m_upload->listen(QHostAddress(device), 5505);
    }

    RecordingHttpServer& serverFor(Kind kind)
    {
        return kind == Kind::Upload ? *m_upload : *m_control;
    }

    // One call of `kind` to the device, as the app makes it (a dropped file is streamed).
    void call(Kind kind)
    {
        switch (kind) {
        case Kind::Ping:
            PingServer(withLocalAddress())
                .pingServerHeartbeatWithSelectedDeviceIP(
                    m_device, this, [outcome = m_ping](bool ok, const QString& message) {
                        QMutexLocker lock(&outcome->mutex);
                        outcome->reports.append({ok, message});
                    });
            break;
        case Kind::Enable:
            HttpTouchbackRequester(withLocalAddress()).requestTouchback(true, false, m_device);
            break;
        case Kind::Cast:
            m_cast->triggerCastServiceWithSelectedDeviceIP(m_device);
            break;
        case Kind::Upload: {
            const QString path = m_dir.filePath(QStringLiteral("a.png"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(3000, 'p')) == 3000);
            file.close();
            auto opened = UploadFile::open(path);
            QVERIFY(std::holds_alternative<std::shared_ptr<UploadFile>>(opened));
            UploadDataToHost upload;
            upload.initWithFileType(QStringLiteral("image/png"), std::nullopt,
                                    QStringLiteral("a.png"), m_device);
            upload.fileSource = std::get<std::shared_ptr<UploadFile>>(opened);
            upload.httpClient = &testHttpClient();
            // What the user is told, as the intake tells it.
            upload.onEnded = [](const UploadOutcome& outcome) {
                if (!outcome.failureText.isEmpty())
                    AlertPresenter::current().show(Alert{
                        QStringLiteral("Failure"), outcome.failureText, Alert::Style::Warning});
            };
            upload.upload(this);
            break;
        }
        }
    }

    static void addKinds(const char* what, const std::function<void(QTestData&)>& columns)
    {
        const std::pair<const char*, Kind> kinds[] = {{"ping", Kind::Ping},
                                                      {"enable", Kind::Enable},
                                                      {"cast", Kind::Cast},
                                                      {"upload", Kind::Upload}};
        for (const auto& [name, kind] : kinds)
            columns(QTest::addRow("%s: %s", name, what) << kind);
    }

private slots:
    void init()
    {
        QVERIFY2(listenAt(kLoopbackDevice), qPrintable(m_control->errorString()));
        m_ping = std::make_shared<PingOutcome>();
        m_cast = std::make_unique<TriggerCastingApp>(withLocalAddress());
        m_alerts.alerts.clear();
        AlertPresenter::install(&m_alerts);
        m_lines = std::make_unique<PrintedLines>();
    }
    void cleanup()
    {
        QVERIFY(settle());
        m_lines.reset();
        AlertPresenter::install(nullptr);
        m_control.reset();
        m_upload.reset();
    }

    // A device that acts on a request and then drops the connection must not get it again, even
    // when an earlier exchange left a connection that a client could have kept for reuse.
    void oneRequestPerCall_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ScriptedReply>("reply");
        const ScriptedReply closes = ScriptedReply::of(ScriptedReply::Behaviour::CloseAtOnce);
        const ScriptedReply resets = ScriptedReply::of(ScriptedReply::Behaviour::ResetAtOnce);
        const ScriptedReply halfHead = raw("HTTP/1.1 200 OK\r\nContent-Le");
        const ScriptedReply halfBody = raw("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nCAST_OFF");
        addKinds("closed without an answer", [&](QTestData& row) { row << closes; });
        addKinds("reset", [&](QTestData& row) { row << resets; });
        addKinds("half an answer's head", [&](QTestData& row) { row << halfHead; });
        addKinds("half an answer's body", [&](QTestData& row) { row << halfBody; });
    }
    void oneRequestPerCall()
    {
        QFETCH(Kind, kind);
        QFETCH(ScriptedReply, reply);
        call(kind); // answered 200, on a connection the server keeps open
        QVERIFY(settle());
        m_ping = std::make_shared<PingOutcome>();
        m_alerts.alerts.clear();
        serverFor(kind).setReply(reply);
        call(kind);
        QVERIFY(settle());
        QTest::qWait(300); // a second try would be under way by now
        QCOMPARE(serverFor(kind).requestCount(), 2);
        // Each request had a connection of its own.
        QCOMPARE(serverFor(kind).connectionsAccepted(), 2);
        QCOMPARE(testHttpClient().outstandingRequests(), 0);
        // No answer came: the ping fails, an upload says the display did not confirm it, the
        // others show nothing.
        if (kind == Kind::Ping)
            QCOMPARE(m_ping->get(), (QList<QPair<bool, QString>>{{false, QString()}}));
        if (kind == Kind::Cast)
            QCOMPARE(m_cast->obtainedDeviceIP(), std::optional<QString>(m_device));
        if (kind == Kind::Upload) {
            QCOMPARE(m_alerts.alerts.size(), size_t(1));
            QCOMPARE(m_alerts.alerts[0].informativeText,
                     QStringLiteral("The display did not confirm \u201ca.png\u201d: the "
                                    "connection was cut off before its answer."));
        } else {
            QVERIFY(m_alerts.alerts.empty());
        }
    }

    // A redirect is what the device answered; where it points is never asked. A hostile device
    // points at a local service, or at itself for the real panel's touches.
    void redirectIsTheAnswer_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("victim"); // address:port the Location names
        QTest::addColumn<QByteArray>("path");
        QTest::addRow("ping: 302 to a local admin page")
            << Kind::Ping << 302 << QStringLiteral("127.0.0.1:8080")
            << QByteArray("/admin/delete?all=1");
        QTest::addRow("enable: 307 to another touch receiver")
            << Kind::Enable << 307 << QStringLiteral("127.0.0.3:5000")
            << QByteArray(
                   "/enableWifiTouchback?ip=127.0.0.3&enable=true&hidemenu=false&isHDMI=false");
        QTest::addRow("cast: 308 elsewhere")
            << Kind::Cast << 308 << QStringLiteral("127.0.0.3:5000") << QByteArray("/ws");
        QTest::addRow("upload: 307 elsewhere")
            << Kind::Upload << 307 << QStringLiteral("127.0.0.3:5505") << QByteArray("/uploadfile");
        QTest::addRow("upload: 303 to a page")
            << Kind::Upload << 303 << QStringLiteral("127.0.0.3:5505") << QByteArray("/done");
    }
    void redirectIsTheAnswer()
    {
        QFETCH(Kind, kind);
        QFETCH(int, status);
        QFETCH(QString, victim);
        QFETCH(QByteArray, path);
        RecordingHttpServer target;
        const qsizetype colon = victim.indexOf(QLatin1Char(':'));
        QVERIFY(target.listen(QHostAddress(victim.left(colon)), victim.mid(colon + 1).toUShort()));
        ScriptedReply moved = ScriptedReply::withStatus(status, "moved");
        moved.headers = {{"Location", "http://" + victim.toLatin1() + path}};
        serverFor(kind).setReply(moved);
        call(kind);
        QVERIFY(settle());
        QTest::qWait(300);
        QCOMPARE(target.requestCount(), 0);
        QCOMPARE(serverFor(kind).requestCount(), 1);
        switch (kind) {
        case Kind::Ping: // not 200: a failed ping
            QCOMPARE(m_ping->get(), (QList<QPair<bool, QString>>{{false, QString()}}));
            QVERIFY(m_lines->lines().contains(QStringLiteral("Ping failed2..")));
            break;
        case Kind::Cast: // the answer's body, whatever its status
            QCOMPARE(m_cast->obtainedDeviceIP(), std::optional<QString>(QStringLiteral("moved")));
            break;
        case Kind::Upload:
            QTRY_COMPARE(m_alerts.alerts.size(), size_t(1));
            QCOMPARE(m_alerts.alerts[0].informativeText, QStringLiteral("File Upload failed."));
            break;
        case Kind::Enable:
            QVERIFY2(m_lines->lines().value(0).contains(QString::number(status)),
                     qPrintable(m_lines->lines().value(0)));
            break;
        }
    }

    // Interim replies come before the answer: the answer is the one that counts.
    void interimRepliesAreSkipped_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("alert"); // upload: the alert's text, or empty for none
        QTest::addRow("upload: 100 Continue, then 200")
            << Kind::Upload
            << QByteArray(
                   "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")
            << QString();
        QTest::addRow("upload: 100 and 102, then 500")
            << Kind::Upload
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n"
                          "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n")
            << QStringLiteral("Server error while uploading. Please try again.");
        QTest::addRow("ping: 100 Continue, then 200 CAST_OFF")
            << Kind::Ping
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: "
                          "8\r\n\r\nCAST_OFF")
            << QString();
    }
    void interimRepliesAreSkipped()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, reply);
        QFETCH(QString, alert);
        serverFor(kind).setReply(raw(reply));
        call(kind);
        QVERIFY(settle());
        QTest::qWait(50);
        if (kind == Kind::Ping) {
            QCOMPARE(m_ping->get(), (QList<QPair<bool, QString>>{{true, "CAST_OFF"}}));
            return;
        }
        if (alert.isEmpty()) {
            QVERIFY(m_alerts.alerts.empty());
            QVERIFY(m_lines->lines().contains(QStringLiteral("Successfully uploaded")));
        } else {
            QTRY_COMPARE(m_alerts.alerts.size(), size_t(1));
            QCOMPARE(m_alerts.alerts[0].informativeText, alert);
        }
    }

    // A panel on the local network is reached directly, whatever the environment names as a
    // proxy. The device has an address that is not a loopback one (which a client may exempt
    // on its own), on this namespace's loopback interface.
    void proxiesAreNeverUsed_data()
    {
        QTest::addColumn<Kind>("kind");
        addKinds("with http_proxy and all_proxy set", [](QTestData&) {});
    }
    void proxiesAreNeverUsed()
    {
        QFETCH(Kind, kind);
        QProcess ip;
        ip.start(QStringLiteral("ip"), {"addr", "replace", "10.66.0.2/32", "dev", "lo"});
        if (!ip.waitForFinished(5000) || ip.exitCode() != 0)
            QSKIP("cannot add an address in this namespace");
        QVERIFY2(listenAt(QStringLiteral("10.66.0.2")), qPrintable(m_control->errorString()));
        RecordingHttpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost, 3128));
        const char* const names[] = {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"};
        for (const char* name : names)
            qputenv(name, "http://127.0.0.1:3128");
        auto restore = qScopeGuard([&] {
            for (const char* name : names)
                qunsetenv(name);
        });
        call(kind);
        QVERIFY(serverFor(kind).waitForRequests(1));
        QVERIFY(settle());
        QCOMPARE(proxy.requestCount(), 0);
        QCOMPARE(proxy.connectionsAccepted(), 0);
        QCOMPARE(serverFor(kind).requestCount(), 1);
    }
};

QTEST_MAIN(TestRequestTrust)
#include "tst_requesttrust.moc"

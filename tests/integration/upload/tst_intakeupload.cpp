#include "AlertPresenter.h"
#include "FileIntakeController.h"
#include "RecordingHttpServer.h"
#include "UploadDataToHost.h"
#include "UploadProgressView.h"
#include "UploadTestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// A file dropped on the drop area, or picked, reaches a device on 127.0.0.2:5505 byte for byte
// while its progress row runs. Private network namespace.
class TestIntakeUpload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void droppedFileArrivesWhileItsRowShowsProgress();
    void twoUploadsRunSideBySide();
    void pickedFileArrives();

private:
    QString writeFile(const QString& name, qint64 size);
    void drop(const QList<QUrl>& urls);

    std::unique_ptr<RecordingHttpServer> m_server;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<TestFileIntakeHost> m_host;
    std::unique_ptr<FileIntakeController> m_intake;
    QTemporaryDir m_dir;
};

namespace {
const FileIntakeTiming kFast{std::chrono::milliseconds(10), std::chrono::milliseconds(10)};

QString boundaryOf(const RecordedRequest& request)
{
    return QString::fromLatin1(
        request.header("Content-Type").mid(int(strlen("multipart/form-data; boundary="))));
}
} // namespace

void TestIntakeUpload::init()
{
    AlertPresenter::install(&m_alerts);
    m_alerts.alerts.clear();
    m_server = std::make_unique<RecordingHttpServer>();
    QVERIFY2(m_server->listen(QHostAddress("127.0.0.2"), 5505),
             qPrintable(m_server->errorString()));
    m_host = std::make_unique<TestFileIntakeHost>();
    m_host->deviceIP = QStringLiteral("127.0.0.2");
    m_intake = std::make_unique<FileIntakeController>(*m_host, kFast);
    m_host->fileUploadView()->setDelegate(m_intake.get());
    m_host->window()->show();
}

void TestIntakeUpload::cleanup()
{
    m_intake.reset();
    m_host.reset();
    m_server.reset();
    AlertPresenter::install(nullptr);
}

QString TestIntakeUpload::writeFile(const QString& name, qint64 size)
{
    QFile file(m_dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((written + i) * 2654435761u >> 24);
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
    return file.fileName();
}

void TestIntakeUpload::drop(const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    DragDropView* view = m_host->fileUploadView();
    QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent dropEvent(QPointF(30, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dropEvent);
    QVERIFY(dropEvent.isAccepted());
}

void TestIntakeUpload::droppedFileArrivesWhileItsRowShowsProgress()
{
    // The device takes its time to answer, so the row stays while the body has gone out.
    ScriptedReply late = ScriptedReply::ok("ok");
    late.delayMs = 800;
    m_server->setReply(late);
    const QString path = writeFile(QStringLiteral("clip.mov"), 3 * 1024 * 1024 + 17);

    drop({QUrl::fromLocalFile(path)});
    UploadProgressView* rows = m_host->fileUploadView()->progressView();
    QTRY_COMPARE(rows->rowCount(), 1);
    QVERIFY(rows->isVisible());
    const int key = 1;
    QLabel* name = rows->nameLabel(key);
    QProgressBar* bar = rows->progressBar(key);
    QVERIFY(name && bar);
    QCOMPARE(name->text(), QStringLiteral("clip.mov"));
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(bar->accessibleName(), QStringLiteral("Upload progress of clip.mov"));

    QLabel* status = rows->statusLabel(key);
    QVERIFY(status);
    QCOMPARE(rows->cancelButton(key)->accessibleName(),
             QStringLiteral("Cancel upload of clip.mov"));

    QVERIFY(m_server->waitForRequests(1, 10000));
    QTRY_COMPARE(bar->value(), bar->maximum());
    QCOMPARE(status->text(), QStringLiteral("100% of 3.1 MB"));
    QCOMPARE(rows->rowCount(), 1); // the answer is still due
    QTRY_COMPARE(rows->rowCount(), 0);
    // A word that it arrived stays for a while, then the strip goes.
    QTRY_VERIFY(rows->messageLabel());
    QCOMPARE(rows->messageLabel()->text(),
             QStringLiteral("\u201cclip.mov\u201d was sent to the display."));
    QVERIFY(rows->isVisible());
    rows->messageDuration = std::chrono::milliseconds(50);
    rows->showMessage(rows->messageLabel()->text());
    QTRY_VERIFY(!rows->isVisible());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const RecordedRequest request = m_server->requests().first();
    QCOMPARE(request.header("srcfilename"), QByteArray("clip.mov"));
    QCOMPARE(request.header("filetype"), QByteArray("video/mov"));
    QCOMPARE(request.header("Content-Length").toLongLong(), qint64(request.body.size()));
    QVERIFY(request.body == UploadDataToHost::makeMultipartBody(file.readAll(), "my-file",
                                                                "clip.mov", boundaryOf(request),
                                                                "video/mov"));
    QVERIFY(m_alerts.alerts.empty());
}

void TestIntakeUpload::twoUploadsRunSideBySide()
{
    ScriptedReply late = ScriptedReply::withStatus(404);
    late.delayMs = 600;
    m_server->setReply(late);
    const QString first = writeFile(QStringLiteral("a.pdf"), 1000);
    const QString second = writeFile(QStringLiteral("b.png"), 2000);

    drop({QUrl::fromLocalFile(first)});
    drop({QUrl::fromLocalFile(second)});
    UploadProgressView* rows = m_host->fileUploadView()->progressView();
    QTRY_COMPARE(rows->rowCount(), 2);
    QVERIFY(m_server->waitForRequests(2, 10000));
    // Each has its own boundary, and each failure its own alert.
    QVERIFY(boundaryOf(m_server->requests()[0]) != boundaryOf(m_server->requests()[1]));
    QTRY_COMPARE(rows->rowCount(), 0);
    QTRY_COMPARE(m_alerts.alerts.size(), size_t(2));
    QCOMPARE(m_alerts.alerts[1].informativeText, QStringLiteral("File Upload failed."));
    QVERIFY(!rows->messageLabel()); // nothing arrived, so nothing says it did
}

void TestIntakeUpload::pickedFileArrives()
{
    m_server->setReply(ScriptedReply::ok("ok"));
    const QString path = writeFile(QStringLiteral("\u00e9t\u00e9 deck.key"), 4096);
    m_intake->setPickerRunner([&](QFileDialog& dialog) {
        dialog.setDirectory(m_dir.path());
        dialog.selectFile(path);
        return int(QDialog::Accepted);
    });
    m_intake->uploadFileAction();
    QVERIFY(m_server->waitForRequests(1, 10000));
    const RecordedRequest request = m_server->requests().first();
    QCOMPARE(request.header("srcfilename"), QStringLiteral("\u00e9t\u00e9 deck.key").toUtf8());
    QCOMPARE(request.header("filetype"), QByteArray("document/key"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(request.body.contains("\r\n\r\n" + file.readAll() + "\r\n--"));
    QTRY_COMPARE(m_host->fileUploadView()->progressView()->rowCount(), 0);
    QVERIFY(m_alerts.alerts.empty());
}

QTEST_MAIN(TestIntakeUpload)
#include "tst_intakeupload.moc"

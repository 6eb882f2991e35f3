#include "RecordingHttpServer.h"
#ifdef PELLORA_REAL_DROPS
#include "XdndDragSource.h"
#endif
#include "TestHttpClient.h"
#include "UploadTestSupport.h"
#include "toolkit/AlertPresenter.h"
#include "upload/FileIntakeController.h"
#include "upload/UploadDataToHost.h"
#include "upload/UploadProgressView.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
    void theFileChosenIsTheOneSent_data();
    void theFileChosenIsTheOneSent();
    void aDropSendsWhatItNames_data();
    void aDropSendsWhatItNames();

private:
    QString writeFile(const QString& name, qint64 size);
    void drop(const QList<QUrl>& urls);

    std::unique_ptr<RecordingHttpServer> m_server;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<TestUploadWindow> m_host;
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
    m_host = std::make_unique<TestUploadWindow>();
    m_host->setDeviceIP(QStringLiteral("127.0.0.2"));
    m_intake = m_host->makeIntake(kFast, &testHttpClient());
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

void TestIntakeUpload::theFileChosenIsTheOneSent_data()
{
    // What is at the path when it is dropped, what changes in the half second before the file
    // is classified, and what the device gets: the contents (empty: nothing sent, the alert
    // text instead), and whether the log names a link's target.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("setup");  // file, link, link-to-folder, dangling, link-to-device
    QTest::addColumn<QString>("change"); // none, swap, repoint
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("alertPart");

    QTest::newRow("camera photo: any letter case, type in the lists' spelling")
        << "IMG_0001.JPG"
        << "file"
        << "none" << QByteArray("chosen") << "";
    QTest::newRow("file swapped for another in the delay") << "a.png"
                                                           << "file"
                                                           << "swap" << QByteArray("chosen") << "";
    QTest::newRow("symbolic link to a regular file: its target goes")
        << "link.png"
        << "link"
        << "none" << QByteArray("chosen") << "";
    QTest::newRow("link pointed elsewhere in the delay") << "link.png"
                                                         << "link"
                                                         << "repoint" << QByteArray("chosen") << "";
    QTest::newRow("link to a folder") << "album.png"
                                      << "link-to-folder"
                                      << "none" << QByteArray() << "is a folder";
    QTest::newRow("link to a device file") << "zero.png"
                                           << "link-to-device"
                                           << "none" << QByteArray() << "is not a regular file";
    QTest::newRow("link to nothing") << "dangling.png"
                                     << "dangling"
                                     << "none" << QByteArray() << "no longer exists";
}

void TestIntakeUpload::theFileChosenIsTheOneSent()
{
    QFETCH(QString, name);
    QFETCH(QString, setup);
    QFETCH(QString, change);
    QFETCH(QByteArray, sent);
    QFETCH(QString, alertPart);
    m_server->setReply(ScriptedReply::ok("ok"));
    LineRecorder lines;
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write(target, "chosen"));
    QVERIFY(write(dir.filePath(QStringLiteral("other.bin")), "other"));
    if (setup == "file")
        QVERIFY(QFile::rename(target, path));
    else if (setup == "link")
        QVERIFY(QFile::link(target, path));
    else if (setup == "link-to-folder")
        QVERIFY(QFile::link(dir.path(), path));
    else if (setup == "link-to-device")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else if (setup == "dangling")
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing")), path));

    m_intake->uploadFileWithURL(QUrl::fromLocalFile(path));
    // Within the half second before the classification.
    if (change == "swap") {
        QVERIFY(::rename(QFile::encodeName(dir.filePath("other.bin")).constData(),
                         QFile::encodeName(path).constData()) == 0);
    } else if (change == "repoint") {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(dir.filePath("other.bin"), path));
    }

    if (sent.isNull()) {
        QTRY_COMPARE(m_alerts.alerts.size(), size_t(1));
        QVERIFY2(m_alerts.alerts[0].informativeText.contains(alertPart),
                 qPrintable(m_alerts.alerts[0].informativeText));
        QCOMPARE(m_server->requestCount(), 0);
        return;
    }
    QVERIFY(m_server->waitForRequests(1, 10000));
    const RecordedRequest request = m_server->requests().first();
    QCOMPARE(request.header("srcfilename"), name.toUtf8());
    QVERIFY(request.body.contains("\r\n\r\n" + sent + "\r\n--"));
    const QString extension = fileExtensionOf(name);
    QCOMPARE(request.header("filetype"),
             FileTypeLists::standard().fileTypeTextFor(extension).value().toUtf8());
    if (name == "IMG_0001.JPG")
        QCOMPARE(request.header("filetype"), QByteArray("image/jpg"));
    // The log names what was opened where a link stood in for it.
    const QString linkLine = QStringLiteral("%1 is a symbolic link to %2")
                                 .arg(path, QFileInfo(target).canonicalFilePath());
    QCOMPARE(lines.logLines().contains(linkLine), setup == "link");
    QVERIFY(m_alerts.alerts.empty());
    QTRY_COMPARE(m_host->fileUploadView()->progressView()->rowCount(), 0);
}

void TestIntakeUpload::aDropSendsWhatItNames_data()
{
    // A drop's text/uri-list as a drag source offers it ("DIR" stands for the row's folder,
    // encoded), the names the device gets with their contents, and a part of the one alert.
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QStringList>("sent"); // "name=contents", in any order
    QTest::addColumn<QString>("alertPart");
    const QString noName = QStringLiteral("holds a character that no file name can have");

    QTest::newRow("NUL before the extension: refused, the key stays here")
        << QByteArray("DIR/id_ed25519%00.png\r\n") << QStringList() << noName;
    QTest::newRow("%2F decoded once: the file in the folder")
        << QByteArray("DIR/sub%2Fphoto.png\r\n") << QStringList{"photo.png=in sub"} << "";
    QTest::newRow("%252F decoded once: a name with %2F in it")
        << QByteArray("DIR/a%252Fb.png\r\n") << QStringList{"a%2Fb.png=literal"} << "";
    QTest::newRow("%25: a percent sign")
        << QByteArray("DIR/100%25.png\r\n") << QStringList{"100%.png=percent"} << "";
    QTest::newRow("not UTF-8: the file opened, its name readable")
        << QByteArray("DIR/%FF%FE.png\r\n") << QStringList{"%FF%FE.png=latin"} << "";
    QTest::newRow("a link into procfs: its size is made up")
        << QByteArray("DIR/environ.png\r\n") << QStringList() << "is not a regular file";
    QTest::newRow("a link into sysfs: its size is made up")
        << QByteArray("DIR/seqnum.png\r\n") << QStringList() << "is not a regular file";
    QTest::newRow("two files: both go, each with its row")
        << QByteArray("DIR/photo.jpg\r\nDIR/clip.mov\r\n")
        << QStringList{"photo.jpg=jpg", "clip.mov=mov"} << "";
    QTest::newRow("a file and a NUL: the file goes, the other is refused")
        << QByteArray("DIR/photo.jpg\r\nDIR/id_ed25519%00.png\r\n") << QStringList{"photo.jpg=jpg"}
        << noName;
    QTest::newRow("a folder") << QByteArray("DIR/Pictures/\r\n") << QStringList()
                              << "Folders cannot be sent; drop the files inside it.";
    QTest::newRow("a folder named like a file")
        << QByteArray("DIR/album.png\r\n") << QStringList()
        << "Folders cannot be sent; drop the files inside it.";
    QTest::newRow("a name without a dot has no extension")
        << QByteArray("DIR/pdf\r\n") << QStringList()
        << "\u201cpdf\u201d is not a supported file type";
}

void TestIntakeUpload::aDropSendsWhatItNames()
{
    QFETCH(QByteArray, uriList);
    QFETCH(QStringList, sent);
    QFETCH(QString, alertPart);
    // The answer waits, so every row of the drop is seen at once.
    ScriptedReply late = ScriptedReply::ok("ok");
    late.delayMs = 300;
    m_server->setReply(late);

    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    auto write = [&](const QByteArray& name, const QByteArray& bytes) {
        QFile f(QFile::decodeName(root + '/' + name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(QDir(dir.path()).mkpath("sub") && QDir(dir.path()).mkpath("Pictures") &&
            QDir(dir.path()).mkpath("album.png"));
    QVERIFY(write("id_ed25519", "secret") && write("sub/photo.png", "in sub") &&
            write("a%2Fb.png", "literal") && write("100%.png", "percent") &&
            write("photo.jpg", "jpg") && write("clip.mov", "mov") && write("pdf", "a text"));
    // A name that is not UTF-8: made from its bytes, as QString cannot hold them.
    const QByteArray latin = root + "/\xFF\xFE.png";
    const int fd = ::open(latin.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0 && ::write(fd, "latin", 5) == 5 && ::close(fd) == 0);
    QVERIFY(::symlink("/proc/self/environ", (root + "/environ.png").constData()) == 0);
    if (uriList.contains("seqnum") && !QFile::exists(QStringLiteral("/sys/kernel/uevent_seqnum")))
        QSKIP("no sysfs here");
    QVERIFY(::symlink("/sys/kernel/uevent_seqnum", (root + "/seqnum.png").constData()) == 0);

    uriList.replace("DIR", QUrl::fromLocalFile(dir.path()).toEncoded());
    DragDropView* view = m_host->fileUploadView();
#ifdef PELLORA_REAL_DROPS
    // From another program, through the X server's drag protocol, as a file manager drops.
    QVERIFY(QTest::qWaitForWindowExposed(m_host->window()));
    XdndDragSource source;
    QVERIFY2(source.start({{QStringLiteral("text/uri-list"), uriList}}),
             qPrintable(source.errors()));
    const QPoint middle = view->mapToGlobal(view->rect().center());
    QVERIFY2(XdndDragSource::accepted(source.move(middle)), qPrintable(source.errors()));
    const QStringList dropped = source.drop();
    QVERIFY2(XdndDragSource::line(dropped, QStringLiteral("finished ")).contains(u" accept=1"),
             qPrintable(dropped.join(u'\n') + source.errors()));
#else
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"), uriList);
    QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent dropEvent(QPointF(30, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dropEvent);
    QVERIFY(dropEvent.isAccepted());
#endif

    UploadProgressView* rows = view->progressView();
    if (!sent.isEmpty()) {
        QTRY_COMPARE(rows->rowCount(), int(sent.size()));
        QVERIFY(m_server->waitForRequests(int(sent.size()), 10000));
        QStringList got;
        for (const RecordedRequest& request : m_server->requests()) {
            const QByteArray name = request.header("srcfilename");
            QVERIFY(request.body.contains("; filename=\"" + name + "\"\r\n"));
            const qsizetype start = request.body.indexOf("\r\n\r\n") + 4;
            got << QString::fromUtf8(
                name + '=' +
                request.body.mid(start, request.body.indexOf("\r\n--", start) - start));
        }
        got.sort();
        sent.sort();
        QCOMPARE(got, sent);
        QTRY_COMPARE(rows->rowCount(), 0);
    }
    if (alertPart.isEmpty()) {
        QTest::qWait(50);
        QVERIFY(m_alerts.alerts.empty());
    } else {
        QTRY_COMPARE(m_alerts.alerts.size(), size_t(1));
        // A file that is there but not one to send fails as a FIFO does; the rest cannot be sent.
        QCOMPARE(m_alerts.alerts[0].message, alertPart.contains(u"regular")
                                                 ? QStringLiteral("Failure")
                                                 : QStringLiteral("Cannot upload"));
        QVERIFY2(m_alerts.alerts[0].informativeText.contains(alertPart),
                 qPrintable(m_alerts.alerts[0].informativeText));
    }
    if (sent.isEmpty()) {
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(), 0);
    }
}

QTEST_MAIN(TestIntakeUpload)
#include "tst_intakeupload.moc"

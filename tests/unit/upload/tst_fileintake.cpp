#include "UploadTestSupport.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/NamedImages.h"
#include "upload/FileIntakeController.h"
#include "upload/UploadProgressView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The dashboard's upload side without a network: every case here ends before a request is made
// (no "Uploading..." line), or has no device to send to.
class TestFileIntake : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void disabledUploadChangesNothingAndSaysSo();
    void dragShowsTheActiveLookAndOnlyADropComesToTheFront();
    void fileIsClassifiedOnlyAfterTheDelay();
    void aLargeDropSendsItsFirstHundred();
    void refusalsBeforeSending_data();
    void refusalsBeforeSending();
    void pickerIsConfiguredForOneSupportedFile();
    void pickerStartsWhereTheUserKeepsFiles_data();
    void pickerStartsWhereTheUserKeepsFiles();
    void pickerCancelDoesNothing();
    void pickerConfirmationLogsAndUploadsTheFile();

private:
    void expectAlert(const QString& message, const QString& textPart);

    RecordingAlertPresenter m_alerts;
    std::unique_ptr<LineRecorder> m_lines;
    std::unique_ptr<TestUploadWindow> m_host;
    std::unique_ptr<FileIntakeController> m_intake;
    QTemporaryDir m_dir;
};

namespace {
const FileIntakeTiming kFast{std::chrono::milliseconds(150), std::chrono::milliseconds(150)};

QString touch(const QTemporaryDir& dir, const QString& name)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("contents");
    return file.fileName();
}
} // namespace

void TestFileIntake::init()
{
    AlertPresenter::install(&m_alerts);
    m_alerts.alerts.clear();
    m_lines = std::make_unique<LineRecorder>();
    m_host = std::make_unique<TestUploadWindow>();
    m_intake = m_host->makeIntake(kFast);
}

void TestFileIntake::cleanup()
{
    m_intake.reset();
    m_host.reset();
    m_lines.reset();
    AlertPresenter::install(nullptr);
}

void TestFileIntake::expectAlert(const QString& message, const QString& textPart)
{
    QCOMPARE(m_alerts.alerts.size(), size_t(1));
    QCOMPARE(m_alerts.alerts[0].message, message);
    QVERIFY2(m_alerts.alerts[0].informativeText.contains(textPart),
             qPrintable(m_alerts.alerts[0].informativeText));
    QVERIFY(!m_alerts.alerts[0].informativeText.contains('\n'));
}

void TestFileIntake::disabledUploadChangesNothingAndSaysSo()
{
    m_host->setEnabled(false);
    m_host->window()->show();
    DragDropView* view = m_host->fileUploadView();
    const QString before = view->contents();

    m_intake->draggingBegin();
    QCOMPARE(view->contents(), before);
    QVERIFY(NamedImages::imageOf(m_host->uploadArrowImage()).isEmpty());
    m_intake->draggingFinished();
    QCOMPARE(view->contents(), before);

    const Alert cannotUpload{
        QStringLiteral("Cannot upload"),
        QStringLiteral("File upload feature is not available for your device.")};
    m_intake->uploadFileURL(QUrl::fromLocalFile(touch(m_dir, "a.png")));
    QCOMPARE(m_alerts.alerts.size(), size_t(1));
    QCOMPARE(m_alerts.alerts[0], cannotUpload);

    bool pickerOpened = false;
    m_intake->setPickerRunner([&](QFileDialog&) {
        pickerOpened = true;
        return int(QDialog::Rejected);
    });
    m_intake->uploadFileAction();
    QVERIFY(!pickerOpened);
    QCOMPARE(m_alerts.alerts.size(), size_t(2));
    QCOMPARE(m_alerts.alerts[1], cannotUpload);

    // A drop of several files says it once.
    m_intake->uploadFileURLs(
        {QUrl::fromLocalFile(touch(m_dir, "b.png")), QUrl::fromLocalFile(touch(m_dir, "c.png"))});
    QCOMPARE(m_alerts.alerts.size(), size_t(3));
    QCOMPARE(m_alerts.alerts[2], cannotUpload);

    QTest::qWait(2 * int(kFast.uploadDelay.count()));
    QVERIFY(m_lines->logLines().isEmpty());
    QVERIFY(m_lines->stdoutLines().isEmpty());
}

void TestFileIntake::dragShowsTheActiveLookAndOnlyADropComesToTheFront()
{
    QWidget* window = m_host->window();
    window->show();
    QWidget other;
    other.setAccessibleName(QStringLiteral("Another window"));
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);

    DragDropView* view = m_host->fileUploadView();
    QLabel* arrow = m_host->uploadArrowImage();
    m_intake->draggingBegin();
    QCOMPARE(view->contents(), QStringLiteral("fileUploadGridActive"));
    QCOMPARE(NamedImages::imageOf(arrow), QStringLiteral("uploadArrowActive"));
    QVERIFY(!arrow->pixmap().isNull());

    // A drag that leaves may be on its way to the other window: that one stays in front.
    m_intake->draggingFinished();
    QCOMPARE(view->contents(), QStringLiteral("fileUploadGrid"));
    QCOMPARE(NamedImages::imageOf(arrow), QStringLiteral("uploadArrow"));
    QTest::qWait(3 * int(kFast.activationDelay.count()));
    QCOMPARE(QApplication::activeWindow(), &other);

    // A drop the area took brings it up, through the raiser the composition root gives, after
    // the delay.
    QList<QWidget*> raised;
    m_intake->setWindowRaiser([&](QWidget* w) {
        raised << w;
        w->activateWindow();
    });
    QElapsedTimer clock;
    clock.start();
    m_intake->dropAccepted();
    QCOMPARE(QApplication::activeWindow(), &other);
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QVERIFY(clock.elapsed() >= kFast.activationDelay.count());
    QCOMPARE(raised, QList<QWidget*>{window});
}

void TestFileIntake::fileIsClassifiedOnlyAfterTheDelay()
{
    QElapsedTimer clock;
    clock.start();
    m_intake->uploadFileURL(QUrl::fromLocalFile(touch(m_dir, "song.mp3")));
    QCoreApplication::processEvents();
    QVERIFY(m_lines->logLines().isEmpty());

    // No device paired: classified, logged, then refused with a reason.
    QTRY_COMPARE(m_alerts.alerts.size(), size_t(1));
    QVERIFY(clock.elapsed() >= kFast.uploadDelay.count());
    QCOMPARE(m_lines->logLines(),
             (QStringList{"File name song.mp3", "File extension mp3", "File type video/mp3"}));
    expectAlert("Failure", "No device is paired");
    QVERIFY(m_lines->stdoutLines().isEmpty());
}

void TestFileIntake::refusalsBeforeSending_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("kind"); // file, folder, missing
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("textPart");

    QTest::newRow("unlisted extension names the supported types")
        << "anim.gif"
        << "file"
        << "Cannot upload"
        << "png, jpg, jpeg, psd, svg, gof, mp3, mov, mp4, doc, docx, ppt, pptx, pdf, key, pps, "
           "xls, xlsx";
    QTest::newRow("upper-case unlisted extension") << "ANIM.GIF"
                                                   << "file"
                                                   << "Cannot upload"
                                                   << "\u201cANIM.GIF\u201d";
    QTest::newRow("folder, even named like a file") << "album.png"
                                                    << "folder"
                                                    << "Cannot upload"
                                                    << "Folders cannot be sent; drop the files "
                                                       "inside it.";
    QTest::newRow("missing") << "gone.pdf"
                             << "missing"
                             << "Failure"
                             << "no longer exists";
}

void TestFileIntake::aLargeDropSendsItsFirstHundred()
{
    // No device: each file taken ends in its own alert, so the alerts count them.
    QList<QUrl> urls;
    for (int i = 0; i < FileIntakeController::maxFilesPerDrop + 5; ++i)
        urls << QUrl::fromLocalFile(touch(m_dir, QStringLiteral("%1.png").arg(i)));
    m_intake->uploadFileURLs(urls);
    // The word about the rest comes at once; the files' own after their delay.
    QCOMPARE(m_alerts.alerts.size(), size_t(1));
    QCOMPARE(m_alerts.alerts[0].informativeText,
             QStringLiteral("Only the first 100 of the 105 files dropped are sent. Drop the others "
                            "in smaller groups."));
    QTRY_COMPARE(m_alerts.alerts.size(), size_t(FileIntakeController::maxFilesPerDrop + 1));
    QTest::qWait(2 * int(kFast.uploadDelay.count()));
    QCOMPARE(m_alerts.alerts.size(), size_t(FileIntakeController::maxFilesPerDrop + 1));
    QVERIFY(m_alerts.alerts.back().informativeText.contains(u"\u201c99.png\u201d"));
}

void TestFileIntake::refusalsBeforeSending()
{
    QFETCH(QString, fileName);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, textPart);
    // An address that nothing here will ever be asked for: the refusal comes first.
    m_host->setDeviceIP(QStringLiteral("192.0.2.1"));
    QString path = m_dir.filePath(fileName);
    if (kind == "file")
        touch(m_dir, fileName);
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(path));

    m_intake->uploadFileURL(QUrl::fromLocalFile(path));
    QTRY_COMPARE(m_alerts.alerts.size(), size_t(1));
    expectAlert(message, textPart);
    QVERIFY(m_lines->stdoutLines().isEmpty());
    QCOMPARE(m_host->fileUploadView()->progressView()->rowCount(), 0);
}

void TestFileIntake::pickerIsConfiguredForOneSupportedFile()
{
    QFileDialog dialog;
    m_intake->configureFilePicker(dialog);
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(
        dialog.nameFilters(),
        QStringList{"Supported files (*.png *.jpg *.jpeg *.psd *.svg *.gof *.mp3 *.mov *.mp4 *.doc "
                    "*.docx *.ppt *.pptx *.pdf *.key *.pps *.xls *.xlsx)"});
}

// The picker opens where the user keeps files: the folder the app was started in when it is in
// the home folder, else Pictures, else Documents, else home (a desktop starts apps in "/").
void TestFileIntake::pickerStartsWhereTheUserKeepsFiles_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("startedIn");
    QTest::addColumn<QString>("expected");
    QTest::newRow("started in a folder of home") << QStringList{"work", "Pictures"} << "work"
                                                 << "work";
    QTest::newRow("started in /, Pictures there") << QStringList{"Pictures", "Documents"} << "/"
                                                  << "Pictures";
    QTest::newRow("started in /, Documents only") << QStringList{"Documents"} << "/"
                                                  << "Documents";
    QTest::newRow("started in /, neither") << QStringList{} << "/" << "";
}

void TestFileIntake::pickerStartsWhereTheUserKeepsFiles()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, startedIn);
    QFETCH(QString, expected);
    QTemporaryDir home;
    for (const QString& folder : folders)
        QVERIFY(QDir(home.path()).mkpath(folder));
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldWorking = QDir::currentPath();
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir::setCurrent(startedIn == u"/" ? startedIn : QDir(home.path()).filePath(startedIn));
    QFileDialog dialog;
    m_intake->configureFilePicker(dialog);
    QDir::setCurrent(oldWorking);
    qputenv("HOME", oldHome);
    QCOMPARE(QDir(dialog.directory()).canonicalPath(),
             QDir(QDir(home.path()).filePath(expected)).canonicalPath());
}

void TestFileIntake::pickerCancelDoesNothing()
{
    m_intake->setPickerRunner([](QFileDialog& dialog) {
        dialog.selectFile(QStringLiteral("/tmp/whatever.png"));
        return int(QDialog::Rejected);
    });
    m_intake->uploadFileAction();
    QTest::qWait(2 * int(kFast.uploadDelay.count()));
    QVERIFY(m_lines->logLines().isEmpty());
    QVERIFY(m_alerts.alerts.empty());
}

void TestFileIntake::pickerConfirmationLogsAndUploadsTheFile()
{
    const QString path = touch(m_dir, "deck.key");
    QString parentName;
    bool named = false;
    m_intake->setPickerRunner([&](QFileDialog& dialog) {
        parentName = dialog.parentWidget() ? dialog.parentWidget()->accessibleName() : QString();
        named = !dialog.accessibleName().isEmpty();
        dialog.setDirectory(m_dir.path());
        dialog.selectFile(path);
        return int(QDialog::Accepted);
    });
    m_intake->uploadFileAction();
    QCOMPARE(parentName, QStringLiteral("Dashboard"));
    QVERIFY(named);
    QCOMPARE(m_lines->logLines(),
             QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    QTRY_COMPARE(m_alerts.alerts.size(), size_t(1));
    QCOMPARE(m_lines->logLines().mid(1),
             (QStringList{"File name deck.key", "File extension key", "File type document/key"}));
    expectAlert("Failure", "No device is paired");
}

QTEST_MAIN(TestFileIntake)
#include "tst_fileintake.moc"

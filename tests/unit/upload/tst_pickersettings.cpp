#include "UploadTestSupport.h"
#include "toolkit/AlertPresenter.h"
#include "upload/FileIntakeController.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

// The app persists nothing, and neither does its file picker: Qt's file dialog writes its
// history to $XDG_CONFIG_HOME/QtProject.conf unless told otherwise. HOME and XDG_CONFIG_HOME
// point at folders of the test's own, set before Qt reads them.
namespace {
QTemporaryDir* g_home = nullptr;

QStringList filesUnder(const QString& path)
{
    QStringList files;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
} // namespace

class TestPickerSettings : public QObject {
    Q_OBJECT
private slots:
    void pickerWritesNothingUnderHome();
};

void TestPickerSettings::pickerWritesNothingUnderHome()
{
    const QString config = g_home->filePath(QStringLiteral("config"));
    QCOMPARE(qEnvironmentVariable("XDG_CONFIG_HOME"), config);

    // Qt's own behaviour first, so the check below is known to look in the right place: a plain
    // dialog leaves its history behind.
    {
        QFileDialog plain;
        plain.setDirectory(g_home->path());
    }
    QCOMPARE(filesUnder(g_home->path()), QStringList{config + QStringLiteral("/QtProject.conf")});
    QVERIFY(QFile::remove(config + QStringLiteral("/QtProject.conf")));

    RecordingAlertPresenter alerts;
    AlertPresenter::install(&alerts);
    TestUploadWindow host;
    const std::unique_ptr<FileIntakeController> intake =
        host.makeIntake({std::chrono::milliseconds(1), std::chrono::milliseconds(1)});
    QFile chosen(g_home->filePath(QStringLiteral("photo.png")));
    QVERIFY(chosen.open(QIODevice::WriteOnly));
    chosen.close();
    for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        intake->setPickerRunner([&](QFileDialog& dialog) {
            dialog.setDirectory(g_home->path());
            dialog.selectFile(chosen.fileName());
            return answer;
        });
        intake->uploadFileAction();
    }
    QTest::qWait(20);
    QCOMPARE(filesUnder(g_home->path()), QStringList{chosen.fileName()});
    AlertPresenter::install(nullptr);
}

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    g_home = &home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    TestPickerSettings test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pickersettings.moc"

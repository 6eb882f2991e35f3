// The desktop's own file chooser: a request reaches GNOME's native dialog through the
// FileChooser portal, with its title and filter, and its Cancel is a cancel; where no portal is
// on the bus, Qt's dialog (here a recording stand-in) is asked instead.
#include "toolkit/PortalFileChooser.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {
struct RecordingChooser final : FileChooser {
    QList<FileChoiceRequest> asked;
    std::optional<QUrl> answer;
    std::optional<QUrl> chooseFile(QWidget*, const FileChoiceRequest& request) override
    {
        asked.append(request);
        return answer;
    }
};

FileChoiceRequest uploadRequest(const QString& folder)
{
    return {u"Choose a file to upload"_s, u"Supported files"_s, {u"png"_s, u"pdf"_s}, folder};
}
} // namespace

class TestPortalFileChooser : public QObject {
    Q_OBJECT
private slots:
    void theDesktopsDialogOpensAndCancels()
    {
        const QString tool = qEnvironmentVariable("PELLORA_PORTAL_FILE_CHOOSER_TOOL");
        if (tool.isEmpty() || !PortalFileChooser::portalOnBus(QDBusConnection::sessionBus()))
            QSKIP("no desktop portal on the session bus (run under with-mutter --portal)");
        QTemporaryDir folder;
        QWidget window;
        window.setAccessibleName(u"Dashboard"_s);
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QProcess answer;
        answer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        answer.start(tool, {u"cancel"_s, u"--title"_s, u"Choose a file to upload"_s});
        QVERIFY(answer.waitForStarted());
        auto fallback = std::make_shared<RecordingChooser>();
        PortalFileChooser chooser(QDBusConnection::sessionBus(), fallback);
        const std::optional<QUrl> chosen =
            chooser.chooseFile(&window, uploadRequest(folder.path()));
        // It may have ended while the dialog's answer was awaited.
        if (answer.state() != QProcess::NotRunning)
            QVERIFY(answer.waitForFinished(30000));
        const QString seen = QString::fromUtf8(answer.readAllStandardOutput());
        QCOMPARE(answer.exitCode(), 0);

        QCOMPARE(chosen, std::nullopt);
        QCOMPARE(chooser.lastRoute(), u"portal"_s);
        QVERIFY(fallback->asked.isEmpty());
        // The desktop's dialog, titled and filtered as asked.
        QVERIFY2(seen.contains(u"dialog: Choose a file to upload"_s), qPrintable(seen));
        QVERIFY2(seen.contains(u"label: Supported files"_s), qPrintable(seen));
        // The window takes input again once the dialog is gone.
        QVERIFY(window.isEnabled());
    }

    void withoutAPortalQtsDialogIsAsked_data()
    {
        QTest::addColumn<std::optional<QUrl>>("answer");
        QTest::newRow("chosen") << std::optional<QUrl>(QUrl::fromLocalFile(u"/tmp/a.png"_s));
        QTest::newRow("cancelled") << std::optional<QUrl>();
    }
    void withoutAPortalQtsDialogIsAsked()
    {
        QFETCH(std::optional<QUrl>, answer);
        auto fallback = std::make_shared<RecordingChooser>();
        fallback->answer = answer;
        // A connection that never connected: no bus, so no portal.
        PortalFileChooser chooser(QDBusConnection(u"pellora-no-bus"_s), fallback);
        QCOMPARE(chooser.chooseFile(nullptr, uploadRequest(u"/tmp"_s)), answer);
        QCOMPARE(chooser.lastRoute(), u"fallback"_s);
        QCOMPARE(fallback->asked.size(), 1);
        QCOMPARE(fallback->asked.first().title, u"Choose a file to upload"_s);
        QCOMPARE(fallback->asked.first().extensions, (QStringList{u"png"_s, u"pdf"_s}));
    }
};

QTEST_MAIN(TestPortalFileChooser)
#include "tst_portalfilechooser.moc"

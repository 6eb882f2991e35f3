// One copy of the app per session, checked with real processes of the app: a second launch
// brings the first window to the front and exits; a copy that crashed leaves a socket that the
// next launch takes over; two launches at the same moment leave one copy.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
QString xdotool(const QStringList& args)
{
    QProcess p;
    p.start(u"xdotool"_s, args);
    p.waitForFinished(15000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The app's visible windows, by the class its desktop file names.
QStringList appWindows()
{
    return xdotool({u"search"_s, u"--onlyvisible"_s, u"--classname"_s, u"pellora-companion"_s})
        .split(u'\n', Qt::SkipEmptyParts);
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(!qEnvironmentVariableIsEmpty("APP_BINARY"));
        if (QProcess::execute(u"xdotool"_s, {u"version"_s}) != 0)
            QSKIP("xdotool is not installed");
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cleanup()
    {
        for (auto& p : m_apps) {
            p->kill();
            p->waitForFinished(5000);
        }
        m_apps.clear();
        QTRY_VERIFY(appWindows().isEmpty());
    }

    void secondLaunchBringsTheFirstWindowUpAndExits();
    void aSocketLeftByACrashIsTakenOver();
    void twoLaunchesAtOnceLeaveOneCopy();

private:
    QProcess* launch()
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_RUNTIME_DIR"_s, m_runtime.path());
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        p->setProcessEnvironment(env);
        p->setProgram(qEnvironmentVariable("APP_BINARY"));
        p->start();
        p->waitForStarted();
        m_apps.push_back(std::move(p));
        return m_apps.back().get();
    }

    QTemporaryDir m_runtime;
    std::vector<std::unique_ptr<QProcess>> m_apps;
};

void TestSingleInstance::secondLaunchBringsTheFirstWindowUpAndExits()
{
    QProcess* first = launch();
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    const QString firstWindow = appWindows().first();

    // Another window takes the keyboard, as when the user works in another app.
    QWidget elsewhere;
    elsewhere.setWindowTitle(u"elsewhere"_s);
    elsewhere.resize(200, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    QTRY_VERIFY(xdotool({u"getwindowfocus"_s}) != firstWindow);

    QProcess* second = launch();
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QString said = QString::fromLocal8Bit(second->readAllStandardError());
    QVERIFY2(said.contains(u"already running"_s), qPrintable(said));

    const bool focused =
        QTest::qWaitFor([&] { return xdotool({u"getwindowfocus"_s}) == firstWindow; }, 10000);
    QVERIFY2(focused, first->readAllStandardError().constData());
    QCOMPARE(appWindows(), QStringList{firstWindow});
    QCOMPARE(first->state(), QProcess::Running);
}

void TestSingleInstance::aSocketLeftByACrashIsTakenOver()
{
    QProcess* crashed = launch();
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    ::kill(pid_t(crashed->processId()), SIGKILL);
    QVERIFY(crashed->waitForFinished(5000));
    QTRY_VERIFY(appWindows().isEmpty());
    QVERIFY(QFile::exists(m_runtime.filePath(u"pellora-companion.socket"_s)));

    QProcess* next = launch();
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    QCOMPARE(next->state(), QProcess::Running);

    // And it answers the launch after it.
    QProcess* third = launch();
    QVERIFY(third->waitForFinished(15000));
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(appWindows().size(), 1);
}

void TestSingleInstance::twoLaunchesAtOnceLeaveOneCopy()
{
    QProcess* a = launch();
    QProcess* b = launch();
    QTRY_COMPARE_WITH_TIMEOUT(int(a->state() == QProcess::NotRunning) +
                                  int(b->state() == QProcess::NotRunning),
                              1, 20000);
    QProcess* ended = a->state() == QProcess::NotRunning ? a : b;
    QCOMPARE(ended->exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    QTest::qWait(500);
    QCOMPARE(appWindows().size(), 1);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

// One copy of the app per session, checked with real processes of the app: a second launch
// brings the first window to the front and exits; a copy that crashed leaves a socket that the
// next launch takes over; two launches at the same moment leave one copy. And no one else can
// stand in for the running copy or keep it from starting: another user's folder or listener,
// something planted at the socket's place, an endless line, a flood of held connections.
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <csignal>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
const QString kSocketName = u"pellora-companion.socket"_s;
// A user id no one on the machine has: "another user".
constexpr uid_t kOtherUid = 4242;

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

// A listener on a Unix socket that prints each connection's first bytes: whatever stands where
// the app might look for its running copy.
const char* const kListener = R"(
import os, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen()
print("listening", flush=True)
while True:
    c, _ = s.accept()
    print("asked", c.recv(100), flush=True)
)";

qint64 residentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

int openDescriptors(qint64 pid)
{
    return int(
        QDir(u"/proc/%1/fd"_s.arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::System).size());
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
    }

    void init()
    {
        m_scratch = std::make_unique<QTemporaryDir>();
        QVERIFY(m_scratch->isValid());
        // The scratch folder is the root of everything the app sees: runtime, temporary and home
        // folders. Others may pass through it to the folders of "another user" below.
        ::chmod(QFile::encodeName(m_scratch->path()).constData(), 0755);
        for (const QString& dir : {u"runtime"_s, u"tmp"_s, u"home"_s})
            QVERIFY(QDir(m_scratch->path()).mkdir(dir));
        ::chmod(QFile::encodeName(runtimeDir()).constData(), 0700);
        ::chmod(QFile::encodeName(m_scratch->filePath(u"tmp"_s)).constData(), 01777);
    }

    void cleanup()
    {
        for (auto& p : m_processes) {
            p->kill();
            p->waitForFinished(5000);
        }
        m_processes.clear();
        QTRY_VERIFY(appWindows().isEmpty());
        m_scratch.reset();
    }

    void secondLaunchBringsTheFirstWindowUpAndExits();
    void aSocketLeftByACrashIsTakenOver();
    void twoLaunchesAtOnceLeaveOneCopy();
    void anotherUsersFolderOrListenerIsNeverUsed_data();
    void anotherUsersFolderOrListenerIsNeverUsed();
    void whatIsPlantedAtTheSocketIsNotFollowed_data();
    void whatIsPlantedAtTheSocketIsNotFollowed();
    void anEndlessLineIsCutOff();
    void heldConnectionsDoNotLetASecondCopyStart();

private:
    QString runtimeDir() const { return m_scratch->filePath(u"runtime"_s); }
    QString socketPath() const { return QDir(runtimeDir()).filePath(kSocketName); }

    QProcess* start(const QString& program, const QStringList& args,
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(program, args);
        p->waitForStarted();
        m_processes.push_back(std::move(p));
        return m_processes.back().get();
    }

    // The app, with `runtime` as XDG_RUNTIME_DIR (unset when empty).
    QProcess* launch(std::optional<QString> runtime = std::nullopt)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString dir = runtime.value_or(runtimeDir());
        if (dir.isEmpty())
            env.remove(u"XDG_RUNTIME_DIR"_s);
        else
            env.insert(u"XDG_RUNTIME_DIR"_s, dir);
        env.insert(u"TMPDIR"_s, m_scratch->filePath(u"tmp"_s));
        env.insert(u"HOME"_s, m_scratch->filePath(u"home"_s));
        env.remove(u"XDG_CACHE_HOME"_s);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        return start(qEnvironmentVariable("APP_BINARY"), {}, env);
    }

    // A listener at `path`, run as `uid` when given (through setpriv: a real second user).
    QProcess* listener(const QString& path, std::optional<uid_t> uid = std::nullopt)
    {
        QStringList args{u"-c"_s, QString::fromUtf8(kListener), path};
        QProcess* p = uid ? start(u"setpriv"_s,
                                  QStringList{u"--reuid=%1"_s.arg(*uid), u"--regid=%1"_s.arg(*uid),
                                              u"--clear-groups"_s, u"/usr/bin/python3"_s} +
                                      args)
                          : start(u"/usr/bin/python3"_s, args);
        if (!p->waitForReadyRead(10000) || !p->readLine().startsWith("listening"))
            return nullptr;
        return p;
    }

    void requireRoot()
    {
        if (::geteuid() != 0)
            QSKIP("a second user's processes need root here (setpriv)");
    }

    // One window, and a later launch that says "already running" and leaves it at one.
    void checkOneCopyThatAnswers()
    {
        QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
        QProcess* later = launch();
        QVERIFY(later->waitForFinished(15000));
        QCOMPARE(later->exitCode(), 0);
        const QString said = QString::fromLocal8Bit(later->readAllStandardError());
        QVERIFY2(said.contains(u"its window was brought to the front"_s), qPrintable(said));
        QCOMPARE(appWindows().size(), 1);
    }

    std::unique_ptr<QTemporaryDir> m_scratch;
    std::vector<std::unique_ptr<QProcess>> m_processes;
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
    QVERIFY(QFile::exists(socketPath()));

    QProcess* next = launch();
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    QCOMPARE(next->state(), QProcess::Running);
    checkOneCopyThatAnswers();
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

void TestSingleInstance::anotherUsersFolderOrListenerIsNeverUsed_data()
{
    // Folders (under the scratch folder) that another user owns, where that user's listener
    // waits, and which XDG_RUNTIME_DIR the app gets ("" unset, "-" the test's own private one).
    QTest::addColumn<QStringList>("othersFolders");
    QTest::addColumn<QString>("othersSocket");
    QTest::addColumn<QString>("runtime");
    const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const QString own = u"tmp/pellora-companion-%1"_s.arg(::geteuid());
    QTest::newRow("no runtime folder: Qt's fallback is another user's, who listens in /tmp")
        << QStringList{u"tmp/runtime-"_s + user} << u"tmp/"_s + kSocketName << QString();
    QTest::newRow("no runtime folder: the app's own fallback is another user's")
        << QStringList{own} << own + u'/' + kSocketName << QString();
    QTest::newRow("the runtime folder is another user's")
        << QStringList{u"others-runtime"_s} << u"others-runtime/"_s + kSocketName
        << u"others-runtime"_s;
    QTest::newRow("another user's socket in our runtime folder")
        << QStringList{} << u"runtime/"_s + kSocketName << u"-"_s;
}

void TestSingleInstance::anotherUsersFolderOrListenerIsNeverUsed()
{
    requireRoot();
    QFETCH(QStringList, othersFolders);
    QFETCH(QString, othersSocket);
    QFETCH(QString, runtime);

    for (const QString& folder : othersFolders) {
        const QByteArray name = QFile::encodeName(m_scratch->filePath(folder));
        QVERIFY(QDir().mkpath(m_scratch->filePath(folder)));
        QCOMPARE(::chown(name.constData(), kOtherUid, kOtherUid), 0);
        QCOMPARE(::chmod(name.constData(), 0700), 0);
    }
    // Our runtime folder is opened for a moment, so that the other user can put a socket in it.
    const QByteArray ours = QFile::encodeName(runtimeDir());
    QCOMPARE(::chmod(ours.constData(), 0777), 0);
    QProcess* other = listener(m_scratch->filePath(othersSocket), kOtherUid);
    QCOMPARE(::chmod(ours.constData(), 0700), 0);
    QVERIFY(other);

    QProcess* app = launch(runtime == u"-"_s   ? runtimeDir()
                           : runtime.isEmpty() ? QString()
                                               : m_scratch->filePath(runtime));
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    QCOMPARE(app->state(), QProcess::Running);
    QTest::qWait(300);
    const QByteArray heard = other->readAll();
    QVERIFY2(!heard.contains("asked"), heard.constData());
}

void TestSingleInstance::whatIsPlantedAtTheSocketIsNotFollowed_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("a link to another program's socket") << u"link"_s;
    QTest::newRow("a folder with a file in it") << u"folder"_s;
    QTest::newRow("a plain file") << u"file"_s;
}

void TestSingleInstance::whatIsPlantedAtTheSocketIsNotFollowed()
{
    QFETCH(QString, planted);
    QProcess* hostile = nullptr;
    if (planted == u"link"_s) {
        const QString elsewhere = m_scratch->filePath(u"hostile.socket"_s);
        hostile = listener(elsewhere);
        QVERIFY(hostile);
        QVERIFY(QFile::link(elsewhere, socketPath()));
    } else if (planted == u"folder"_s) {
        QVERIFY(QDir().mkpath(QDir(socketPath()).filePath(u"inside"_s)));
    } else {
        QFile file(socketPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a socket");
    }

    QProcess* app = launch();
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    QCOMPARE(app->state(), QProcess::Running);
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    checkOneCopyThatAnswers();
    if (hostile) {
        const QByteArray heard = hostile->readAll();
        QVERIFY2(!heard.contains("asked"), heard.constData());
    }
}

void TestSingleInstance::anEndlessLineIsCutOff()
{
    QProcess* app = launch();
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    QTRY_VERIFY(QFile::exists(socketPath()));
    const qint64 before = residentKiB(app->processId());

    QLocalSocket sender;
    sender.connectToServer(socketPath());
    QVERIFY(sender.waitForConnected(5000));
    const QByteArray chunk(1 << 20, 'a');
    QElapsedTimer clock;
    clock.start();
    qint64 sent = 0;
    // 512 MiB without a newline, or until the app hangs up.
    while (sent < (qint64(512) << 20) && sender.state() == QLocalSocket::ConnectedState &&
           clock.elapsed() < 10000) {
        sent += sender.write(chunk);
        sender.waitForBytesWritten(200);
    }
    QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QLocalSocket::UnconnectedState, 5000);
    qInfo("sent %lld KiB before the app hung up after %lld ms", sent >> 10, clock.elapsed());
    const qint64 after = residentKiB(app->processId());
    QVERIFY2(after - before < 16 * 1024, qPrintable(u"RSS %1 -> %2 KiB"_s.arg(before).arg(after)));
    checkOneCopyThatAnswers();
}

void TestSingleInstance::heldConnectionsDoNotLetASecondCopyStart()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    constexpr int kHeld = 1100;
    if (limit.rlim_cur < kHeld + 100)
        QSKIP("the descriptor limit is too low to hold the connections");

    QProcess* app = launch();
    QTRY_COMPARE_WITH_TIMEOUT(appWindows().size(), 1, 20000);
    QTRY_VERIFY(QFile::exists(socketPath()));
    std::vector<std::unique_ptr<QLocalSocket>> held;
    for (int i = 0; i < kHeld; ++i) {
        held.push_back(std::make_unique<QLocalSocket>());
        held.back()->connectToServer(socketPath());
    }
    QTest::qWait(500);
    const int descriptors = openDescriptors(app->processId());
    QVERIFY2(descriptors < 200, qPrintable(u"the app holds %1 descriptors"_s.arg(descriptors)));
    checkOneCopyThatAnswers();
    QCOMPARE(app->state(), QProcess::Running);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

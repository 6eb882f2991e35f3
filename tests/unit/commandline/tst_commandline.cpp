#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A runtime directory of the child's own, so Qt's complaints about a shared or missing one do not
// show up on the standard error that the cases check.
QProcessEnvironment childEnvironment(bool noDisplay = false)
{
    static QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // As on a terminal with no desktop: Qt would pick xcb, and fail to open a display.
    if (noDisplay) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
    }
    return env;
}

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runApp(const QStringList& arguments, bool noDisplay)
{
    QProcess p;
    p.setProgram(QStringLiteral(APP_BINARY));
    p.setArguments(arguments);
    p.setProcessEnvironment(childEnvironment(noDisplay));
    p.start();
    Run r;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}
} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersAndExits_data();
    void answersAndExits();
    void startsWithoutArguments_data();
    void startsWithoutArguments();
};

void TestCommandLine::answersAndExits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Exact standard output where it is fixed, else texts it must contain.
    QTest::addColumn<QString>("exactOut");
    QTest::addColumn<QStringList>("outHas");
    QTest::addColumn<QStringList>("errHas");
    // Run with no DISPLAY and no Qt platform chosen, else as the test runs (offscreen).
    QTest::addColumn<bool>("noDisplay");

    const QString version = QStringLiteral("pellora-companion " APP_VERSION "\n");
    const QStringList helpHas{"Usage:", "--help", "--version", "network display device"};
    const QStringList tryHelp{"--help' for more information."};

    QTest::newRow("--help") << QStringList{"--help"} << 0 << QString() << helpHas << QStringList()
                            << false;
    QTest::newRow("-h") << QStringList{"-h"} << 0 << QString() << helpHas << QStringList() << false;
    // Qt's own options (consumed by QApplication) are listed only here.
    QTest::newRow("--help-all") << QStringList{"--help-all"} << 0 << QString()
                                << QStringList{"--version", "-platform"} << QStringList() << false;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << QStringList()
                               << QStringList() << false;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << version << QStringList() << QStringList()
                        << false;

    QTest::newRow("unknown long option")
        << QStringList{"--bogus"} << 1 << QString() << QStringList()
        << (QStringList{"pellora-companion: Unknown option 'bogus'."} + tryHelp) << false;
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << 1 << QString() << QStringList()
        << (QStringList{"Unknown option 'x'."} + tryHelp) << false;
    QTest::newRow("option with a value it does not take")
        << QStringList{"--version=2"} << 1 << QString() << QStringList()
        << (QStringList{"Unexpected value after '--version'."} + tryHelp) << false;
    QTest::newRow("stray argument")
        << QStringList{"device.local"} << 1 << QString() << QStringList()
        << (QStringList{"Unexpected argument 'device.local'"} + tryHelp) << false;
    QTest::newRow("argument after --")
        << QStringList{"--", "--help"} << 1 << QString() << QStringList()
        << (QStringList{"Unexpected argument '--help'"} + tryHelp) << false;
    // A bad option is reported even next to one that would print and exit.
    QTest::newRow("bad option beside --version")
        << QStringList{"--version", "--bogus"} << 1 << QString() << QStringList()
        << (QStringList{"Unknown option 'bogus'."} + tryHelp) << false;

    // No display at all: what a terminal or a build machine without a desktop has.
    QTest::newRow("--help without a display")
        << QStringList{"--help"} << 0 << QString() << helpHas << QStringList() << true;
    QTest::newRow("--help-all without a display, Qt's options still listed")
        << QStringList{"--help-all"} << 0 << QString() << QStringList{"--version", "-platform"}
        << QStringList() << true;
    QTest::newRow("--version without a display")
        << QStringList{"--version"} << 0 << version << QStringList() << QStringList() << true;
    QTest::newRow("--version after Qt's -platform, without a display")
        << QStringList{"-platform", "xcb", "--version"} << 0 << version << QStringList()
        << QStringList() << true;
    QTest::newRow("bad option beside --version, without a display")
        << QStringList{"--version", "--bogus"} << 1 << QString() << QStringList()
        << (QStringList{"Unknown option 'bogus'."} + tryHelp) << true;
    // "-v" is the window title here, not a question: refused rather than started off-screen.
    QTest::newRow("-v as the value of Qt's -qwindowtitle")
        << QStringList{"-qwindowtitle", "-v"} << 1 << QString() << QStringList()
        << (QStringList{"cannot be the value of a Qt option."} + tryHelp) << true;
}

void TestCommandLine::answersAndExits()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, exactOut);
    QFETCH(QStringList, outHas);
    QFETCH(QStringList, errHas);
    QFETCH(bool, noDisplay);

    const Run r = runApp(arguments, noDisplay);
    QCOMPARE(r.exitCode, exitCode);
    if (!exactOut.isNull())
        QCOMPARE(r.out, exactOut);
    for (const QString& text : outHas)
        QVERIFY2(r.out.contains(text), qPrintable("stdout lacks: " + text + "\n" + r.out));
    for (const QString& text : errHas)
        QVERIFY2(r.err.contains(text), qPrintable("stderr lacks: " + text + "\n" + r.err));
    // Answers go to stdout, complaints to stderr, never both.
    if (exitCode == 0)
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    else
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
}

void TestCommandLine::startsWithoutArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    // Qt's own options are taken by QApplication and must not count as unknown.
    QTest::newRow("Qt's -platform") << QStringList{"-platform", "offscreen"};
}

void TestCommandLine::startsWithoutArguments()
{
    QFETCH(QStringList, arguments);
    QProcess p;
    p.setProgram(QStringLiteral(APP_BINARY));
    p.setArguments(arguments);
    p.setProcessEnvironment(childEnvironment());
    p.start();
    QVERIFY(p.waitForStarted());
    // Still running after a while: it went on to the event loop instead of exiting.
    QVERIFY2(!p.waitForFinished(1500),
             qPrintable(QString::fromLocal8Bit(p.readAllStandardError())));
    p.kill();
    p.waitForFinished();
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

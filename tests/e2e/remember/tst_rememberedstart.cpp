#include "EmulatorProcess.h"
#include "app/RememberedDisplay.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Two real starts of the program against the device emulator across the namespaced network: a
// start with nothing remembered pairs with nothing and stores nothing; with a display
// remembered (as a pick leaves it), the next start finds it (announced, or added by address
// again) and pairs with it by itself, says so, and sends no touch request.
namespace {
QString harness()
{
    return qEnvironmentVariable("PELLORA_NETNS_TOOL");
}

QString harnessOutput(const QStringList& arguments)
{
    QProcess p;
    p.start(harness(), arguments);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QStringList filesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    return files;
}

// The installed program as a user starts it, with its own config and runtime folders.
class ProgramRun {
public:
    ProgramRun(const QString& config, const QString& runtime)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, config);
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // No desktop services: no portal, no notifications.
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(PELLORA_COMPANION_BINARY), {});
    }
    ~ProgramRun()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() { return m_process.waitForStarted(10000); }
    // Waits up to `ms` for a line containing `text`.
    bool waitForLine(const QString& text, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!m_log.contains(text) && clock.elapsed() < ms &&
               m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            m_log += QString::fromUtf8(m_process.readAll());
        }
        return m_log.contains(text);
    }
    QString log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};
} // namespace

class RememberedStartTest : public QObject {
    Q_OBJECT
private slots:
    void pairsByItselfAtTheNextStart_data();
    void pairsByItselfAtTheNextStart();
};

void RememberedStartTest::pairsByItselfAtTheNextStart_data()
{
    QTest::addColumn<bool>("byAddress");
    QTest::newRow("announced") << false;
    QTest::newRow("added by address") << true;
}

void RememberedStartTest::pairsByItselfAtTheNextStart()
{
    QFETCH(bool, byAddress);
    QVERIFY2(!harness().isEmpty(), "run this test through tests/harness/netns-avahi run");
    const QString address = harnessOutput({u"addr"_s, u"device"_s});
    const QString hex = u"0A4D0002"_s;
    QCOMPARE(address, u"10.77.0.2"_s);
    const QString name = byAddress ? address : u"Room 12"_s;

    QStringList arguments{u"--address"_s, address, u"--name"_s, u"Room 12"_s};
    if (byAddress)
        arguments << u"--no-announce"_s;
    EmulatorProcess device(arguments, {harness(), u"exec"_s, u"device"_s});
    QVERIFY2(device.start(), qPrintable(device.error()));
    if (!byAddress)
        QVERIFY(device.waitForEvent(
            [](const QJsonObject& e) {
                return e.value("event") == "announce" && e.value("state") == "established";
            },
            20000));

    QTemporaryDir config, runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        // Nothing remembered: the list may show the display, but nothing pairs, nothing is kept.
        ProgramRun first(config.path(), runtime.path());
        QVERIFY(first.started());
        QVERIFY2(!first.waitForLine(u"Paired with the display used last"_s, 6000),
                 qPrintable(first.log()));
    }
    QCOMPARE(filesUnder(config.path()), QStringList{});

    // What the user's pick in that start would have left.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    RememberedDisplay::save(
        {hex, name, byAddress ? std::optional<QString>(address) : std::nullopt});
    const QByteArray stored = [&] {
        QFile f(RememberedDisplay::filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!stored.isEmpty());

    ProgramRun second(config.path(), runtime.path());
    QVERIFY(second.started());
    QVERIFY2(
        second.waitForLine(
            QStringLiteral("Paired with the display used last: %1 (%2)").arg(name, hex), 30000),
        qPrintable(second.log()));
    // Touch stays off: the display is asked for nothing.
    QTest::qWait(1500);
    QVERIFY(device.events(u"enableWifiTouchback"_s).isEmpty());
    QFile again(RememberedDisplay::filePath());
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), stored);
    QCOMPARE(filesUnder(config.path()), QStringList{u"pellora-companion/last-display.conf"_s});
}

QTEST_MAIN(RememberedStartTest)
#include "tst_rememberedstart.moc"

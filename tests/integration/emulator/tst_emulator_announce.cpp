// The emulator's DNS-SD announcement through a real avahi-daemon, on the private two-sided
// network of tests/harness/netns-avahi: the emulator runs on the device side, this test browses
// from the app side with avahi-browse.
#include "EmulatorProcess.h"

#include <QProcess>
#include <QTest>

namespace {

QString harness()
{
    return qEnvironmentVariable("PELLORA_NETNS_TOOL");
}

// avahi-browse -p writes "\DDD" (decimal) and "\c" escapes in names.
QString unescape(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() + 0 && std::isdigit(uchar(text[i + 1])) &&
            std::isdigit(uchar(text[i + 2])) && std::isdigit(uchar(text[i + 3]))) {
            out.append(char(text.mid(i + 1, 3).toInt()));
            i += 3;
        } else if (text[i] == '\\' && i + 1 < text.size()) {
            out.append(text[++i]);
        } else {
            out.append(text[i]);
        }
    }
    return QString::fromUtf8(out);
}

struct Seen {
    QString name;
    QString protocol;
    QString address;
    int port = 0;
};

// Resolved _airplay._tcp services as the app side sees them now.
QList<Seen> browse()
{
    QProcess p;
    p.start(QStringLiteral("avahi-browse"),
            {QStringLiteral("-p"), QStringLiteral("-r"), QStringLiteral("-t"),
             QStringLiteral("_airplay._tcp")});
    p.waitForFinished(15000);
    QList<Seen> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(';');
        if (f.size() < 9 || f[0] != "=")
            continue;
        out.append(
            {unescape(f[3]), QString::fromLatin1(f[2]), QString::fromLatin1(f[7]), f[8].toInt()});
    }
    return out;
}

bool seenWithin(const QString& name, int timeoutMs, QList<Seen>* got = nullptr)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        const QList<Seen> now = browse();
        for (const Seen& s : now) {
            if (s.name == name) {
                if (got)
                    *got = now;
                return true;
            }
        }
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return false;
}

bool goneWithin(const QString& name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        bool present = false;
        for (const Seen& s : browse())
            present = present || s.name == name;
        if (!present)
            return true;
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    return false;
}

bool runHarness(const QStringList& args, QByteArray* output = nullptr)
{
    QProcess p;
    p.start(harness(), args);
    if (!p.waitForFinished(30000))
        return false;
    if (output)
        *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestEmulatorAnnounce : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void announcesItsIdentity();
    void withdrawsOnQuit();
    void waitsForTheDaemonAndAnnouncesWhenItStarts();
    void announcesAgainAfterTheDaemonRestarts();
    void takesAnotherNameOnCollision();

private:
    std::unique_ptr<EmulatorProcess> startDevice(const QStringList& extra);
    std::unique_ptr<EmulatorProcess> m_emu;
};

void TestEmulatorAnnounce::initTestCase()
{
    if (harness().isEmpty())
        QSKIP("run under tests/harness/netns-avahi run");
}

void TestEmulatorAnnounce::cleanup()
{
    if (m_emu && QTest::currentTestFailed())
        qWarning().noquote() << "emulator log:\n" << m_emu->log();
    m_emu.reset();
    runHarness(
        {QStringLiteral("start-avahi"), QStringLiteral("device")}); // fails harmlessly when it runs
}

std::unique_ptr<EmulatorProcess> TestEmulatorAnnounce::startDevice(const QStringList& extra)
{
    QByteArray address;
    runHarness({QStringLiteral("addr"), QStringLiteral("device")}, &address);
    auto emu = std::make_unique<EmulatorProcess>(
        QStringList{QStringLiteral("--address"), QString::fromLatin1(address.trimmed())} + extra,
        QStringList{harness(), QStringLiteral("exec"), QStringLiteral("device")});
    if (!emu->start()) {
        qWarning().noquote() << emu->error();
        return nullptr;
    }
    return emu;
}

void TestEmulatorAnnounce::announcesItsIdentity()
{
    m_emu = startDevice({QStringLiteral("--name"), QStringLiteral("Room 12")});
    QVERIFY(m_emu);
    const QString name = QStringLiteral("Quillet|Room 12|0A4D0002");
    QVERIFY(m_emu->waitForEvent(
        [](const QJsonObject& e) {
            return e.value("event") == "announce" && e.value("state") == "established";
        },
        15000));
    QList<Seen> seen;
    QVERIFY2(seenWithin(name, 15000, &seen), "not seen from the app side");
    for (const Seen& s : seen) {
        if (s.name != name)
            continue;
        QCOMPARE(s.port, 5000);
        // The resolver may answer with the host's IPv6 address on either transport; an IPv4
        // address can only be the device's own.
        QVERIFY2(s.address == QLatin1String("10.77.0.2") || s.address.contains(QLatin1Char(':')),
                 qPrintable(s.address));
    }
}

void TestEmulatorAnnounce::withdrawsOnQuit()
{
    m_emu = startDevice({QStringLiteral("--name"), QStringLiteral("Leaving")});
    QVERIFY(m_emu);
    const QString name = QStringLiteral("Quillet|Leaving|0A4D0002");
    QVERIFY(seenWithin(name, 15000));
    QCOMPARE(m_emu->stop(), 0);
    QVERIFY2(goneWithin(name, 10000), "still announced after the emulator quit");
}

void TestEmulatorAnnounce::waitsForTheDaemonAndAnnouncesWhenItStarts()
{
    QVERIFY(runHarness({QStringLiteral("stop-avahi"), QStringLiteral("device")}));
    m_emu = startDevice({QStringLiteral("--name"), QStringLiteral("Patient")});
    QVERIFY(m_emu);
    QVERIFY(m_emu->waitForEvent(
        [](const QJsonObject& e) {
            return e.value("event") == "announce" && e.value("state") == "waiting";
        },
        10000));
    QVERIFY(m_emu->log().contains("avahi-daemon is not running"));
    QTest::qWait(500);
    QVERIFY(m_emu->running());

    QVERIFY(runHarness({QStringLiteral("start-avahi"), QStringLiteral("device")}));
    QVERIFY(m_emu->waitForEvent(
        [](const QJsonObject& e) {
            return e.value("event") == "announce" && e.value("state") == "established";
        },
        15000));
    QVERIFY(seenWithin(QStringLiteral("Quillet|Patient|0A4D0002"), 15000));
}

void TestEmulatorAnnounce::announcesAgainAfterTheDaemonRestarts()
{
    m_emu = startDevice({QStringLiteral("--name"), QStringLiteral("Phoenix")});
    QVERIFY(m_emu);
    auto established = [](const QJsonObject& e) {
        return e.value("event") == "announce" && e.value("state") == "established";
    };
    QVERIFY(m_emu->waitForEvent(established, 15000));
    const qsizetype mark = m_emu->eventCount();
    QVERIFY(runHarness({QStringLiteral("stop-avahi"), QStringLiteral("device")}));
    QVERIFY(m_emu->waitForEvent(
        [](const QJsonObject& e) {
            return e.value("event") == "announce" && e.value("state") == "waiting";
        },
        10000, mark));
    QVERIFY(runHarness({QStringLiteral("start-avahi"), QStringLiteral("device")}));
    QVERIFY(m_emu->waitForEvent(established, 15000, mark));
    QVERIFY(seenWithin(QStringLiteral("Quillet|Phoenix|0A4D0002"), 15000));
}

void TestEmulatorAnnounce::takesAnotherNameOnCollision()
{
    const QString name = QStringLiteral("Quillet|Twin|0A4D0002");
    QByteArray handle;
    QVERIFY(runHarness({QStringLiteral("publish"), name}, &handle));
    m_emu = startDevice({QStringLiteral("--name"), QStringLiteral("Twin")});
    QVERIFY(m_emu);
    QVERIFY(m_emu->waitForEvent(
        [](const QJsonObject& e) {
            return e.value("event") == "announce" && e.value("state") == "collision";
        },
        15000));
    const auto established = m_emu->waitForEvent(
        [](const QJsonObject& e) {
            return e.value("event") == "announce" && e.value("state") == "established";
        },
        15000);
    QVERIFY(established);
    const QString taken = established->value("name").toString();
    QVERIFY2(taken.startsWith(name + QLatin1String(" #")), qPrintable(taken));
    QVERIFY(seenWithin(taken, 15000));
    runHarness({QStringLiteral("unpublish"), QString::fromLatin1(handle.trimmed())});
}

QTEST_GUILESS_MAIN(TestEmulatorAnnounce)
#include "tst_emulator_announce.moc"

#include "Testbed.h"

#include "EmulatorProcess.h"
#include "Journal.h"
#include "World.h"

#include <QElapsedTimer>
#include <QProcess>

namespace chaos {

Testbed::Testbed(Journal& journal) : m_journal(journal) {}
Testbed::~Testbed() = default;

QString Testbed::harness() const
{
    return qEnvironmentVariable("PELLORA_NETNS_TOOL");
}

bool Testbed::call(const QStringList& args, QString* out)
{
    QProcess p;
    const qint64 began = m_journal.now();
    p.start(harness(), args);
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 30000)
        wait(10);
    if (m_journal.now() - began > 2000)
        m_journal.note(
            QStringLiteral("(%1 took %2 ms)").arg(args.join(u' ')).arg(m_journal.now() - began));
    if (out)
        *out = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Testbed::lookUpAddresses()
{
    call({QStringLiteral("addr"), QStringLiteral("app")}, &m_appAddress);
    call({QStringLiteral("addr"), QStringLiteral("device")}, &m_deviceAddress);
}

void Testbed::setLink(bool up)
{
    call({QStringLiteral("exec"), QStringLiteral("app"), QStringLiteral("ip"),
          QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("pv-app"),
          up ? QStringLiteral("up") : QStringLiteral("down")});
}

void Testbed::setAvahi(bool appSide, bool running)
{
    call({running ? QStringLiteral("start-avahi") : QStringLiteral("stop-avahi"),
          appSide ? QStringLiteral("app") : QStringLiteral("device")});
}

bool Testbed::startEmulator(const QString& pingScenario, int uploadStatus, bool announced)
{
    m_emulator = std::make_unique<EmulatorProcess>(
        QStringList{QStringLiteral("--address"), m_deviceAddress, QStringLiteral("--name"),
                    kDeviceName, QStringLiteral("--quiet"), QStringLiteral("--ping-scenario"),
                    pingScenario, QStringLiteral("--upload-status"), QString::number(uploadStatus)},
        QStringList{harness(), QStringLiteral("exec"), QStringLiteral("device")});
    if (!m_emulator->start()) {
        m_journal.violation(QStringLiteral("emulator did not start: ") + m_emulator->error());
        m_emulator.reset();
        return false;
    }
    if (!announced)
        m_emulator->command(QStringLiteral("withdraw"));
    return true;
}

void Testbed::stopEmulator()
{
    if (!m_emulator)
        return;
    const QByteArray log = m_emulator->log();
    if (!m_emulator->running()) {
        ++m_emulatorCrashes;
        m_journal.violation(QStringLiteral("the emulator ended by itself:\n") +
                            QString::fromUtf8(log.right(3000)));
    }
    m_emulator->stop();
    if (log.contains("ERROR: AddressSanitizer") || log.contains("runtime error:") ||
        log.contains("ThreadSanitizer")) {
        ++m_emulatorCrashes;
        m_journal.violation(QStringLiteral("sanitizer report in the emulator:\n") +
                            QString::fromUtf8(log.right(3000)));
    }
    m_emulator.reset();
}

bool Testbed::emulatorEndedByItself()
{
    if (!m_emulator || m_emulator->running())
        return false;
    ++m_emulatorCrashes;
    m_journal.violation(QStringLiteral("the emulator ended by itself:\n") +
                        QString::fromUtf8(m_emulator->log().right(3000)));
    m_emulator.reset();
    return true;
}

} // namespace chaos

#include "EmulatorProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <csignal>

EmulatorProcess::EmulatorProcess(QStringList arguments, QStringList launcher)
    : m_arguments(std::move(arguments)), m_launcher(std::move(launcher))
{
    // The log goes to a file: a pipe that nobody drains would stall a talkative emulator.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.path() + QStringLiteral("/log.txt"));
}

EmulatorProcess::~EmulatorProcess()
{
    if (running())
        stop();
}

QString EmulatorProcess::binaryPath()
{
    return QStringLiteral(PELLORA_EMULATOR_PATH);
}

bool EmulatorProcess::start(int timeoutMs)
{
    QStringList args = m_arguments;
    args << QStringLiteral("--events-file") << eventsPath() << QStringLiteral("--stdin-commands");
    if (!m_arguments.contains(QStringLiteral("--upload-dir")))
        args << QStringLiteral("--upload-dir") << uploadDir();
    QString program = binaryPath();
    if (!m_launcher.isEmpty()) {
        args.prepend(program);
        args = m_launcher.mid(1) + args;
        program = m_launcher.first();
    }
    m_process.start(program, args);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString());
        return false;
    }
    if (!waitForEvent(QStringLiteral("started"), timeoutMs)) {
        m_error = QStringLiteral("the emulator did not start: %1").arg(QString::fromUtf8(log()));
        return false;
    }
    return true;
}

int EmulatorProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitCode();
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

bool EmulatorProcess::running() const
{
    return m_process.state() != QProcess::NotRunning;
}

qint64 EmulatorProcess::pid() const
{
    return m_process.processId();
}

QByteArray EmulatorProcess::log()
{
    QFile file(m_dir.path() + QStringLiteral("/log.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void EmulatorProcess::readEvents()
{
    QFile file(eventsPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.seek(m_eventsOffset);
    const QByteArray more = file.readAll();
    m_eventsOffset += more.size();
    m_partial += more;
    qsizetype nl;
    while ((nl = m_partial.indexOf('\n')) >= 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(m_partial.left(nl));
        m_partial.remove(0, nl + 1);
        if (doc.isObject())
            m_events.append(doc.object());
    }
}

QList<QJsonObject> EmulatorProcess::events()
{
    readEvents();
    return m_events;
}

QList<QJsonObject> EmulatorProcess::events(const QString& name)
{
    QList<QJsonObject> out;
    for (const QJsonObject& e : events())
        if (e.value(QStringLiteral("event")).toString() == name)
            out.append(e);
    return out;
}

std::optional<QJsonObject>
EmulatorProcess::waitForEvent(const std::function<bool(const QJsonObject&)>& match, int timeoutMs,
                              qsizetype from)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QList<QJsonObject> all = events();
        for (qsizetype i = from; i < all.size(); ++i)
            if (match(all[i]))
                return all[i];
        if (deadline.hasExpired())
            return std::nullopt;
        // Keep the caller's event loop turning: the app under test may live in this process.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

std::optional<QJsonObject> EmulatorProcess::waitForEvent(const QString& name, int timeoutMs,
                                                         qsizetype from)
{
    return waitForEvent(
        [&name](const QJsonObject& e) {
            return e.value(QStringLiteral("event")).toString() == name;
        },
        timeoutMs, from);
}

bool EmulatorProcess::command(const QString& line, int timeoutMs)
{
    const qsizetype from = eventCount();
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(timeoutMs);
    const auto ack = waitForEvent(
        [&line](const QJsonObject& e) {
            return e.value(QStringLiteral("event")).toString() == QLatin1String("command") &&
                   e.value(QStringLiteral("line")).toString() == line.trimmed();
        },
        timeoutMs, from);
    if (!ack) {
        m_error = QStringLiteral("no acknowledgement of \"%1\"").arg(line);
        return false;
    }
    if (!ack->value(QStringLiteral("ok")).toBool()) {
        m_error = ack->value(QStringLiteral("error")).toString();
        return false;
    }
    return true;
}

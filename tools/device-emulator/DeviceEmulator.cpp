#include "DeviceEmulator.h"

#include "AvahiAnnouncer.h"
#include "ControlService.h"
#include "EventLog.h"
#include "HttpServer.h"
#include "TouchSender.h"
#include "UploadService.h"
#include "UploadStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QNetworkInterface>
#include <unistd.h>

DeviceEmulator::DeviceEmulator(EmulatorOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
}

DeviceEmulator::~DeviceEmulator()
{
    // The announcement goes first, so nobody finds a device whose servers are already gone.
    const bool announced = m_announcer != nullptr;
    m_announcer.reset();
    if (m_controlServer)
        logLine(QStringLiteral("device"), announced
                                              ? QStringLiteral("stopped; announcement withdrawn")
                                              : QStringLiteral("stopped"));
    m_controlServer.reset();
    m_uploadServer.reset();
}

QString DeviceEmulator::instanceName() const
{
    if (m_options.instanceName)
        return *m_options.instanceName;
    const QString hex =
        QStringLiteral("%1").arg(m_own.toIPv4Address(), 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("%1|%2|%3").arg(m_options.family, m_options.name, hex);
}

bool DeviceEmulator::pickOwnAddress(QString* error)
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    if (m_options.address) {
        m_own = *m_options.address;
        for (const QNetworkInterface& iface : interfaces)
            for (const QNetworkAddressEntry& entry : iface.addressEntries())
                if (entry.ip() == m_own)
                    m_interfaceIndex =
                        iface.flags().testFlag(QNetworkInterface::IsLoopBack) ? -1 : iface.index();
        // Every 127.x address is ours, listed or not.
        if (m_interfaceIndex < 0 && !m_own.isLoopback()) {
            bool found = false;
            for (const QHostAddress& a : QNetworkInterface::allAddresses())
                found = found || a == m_own;
            if (!found) {
                *error = QStringLiteral("--address %1 is not an address of this machine (or of "
                                        "this network namespace)")
                             .arg(m_own.toString());
                return false;
            }
        }
        return true;
    }
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                m_own = entry.ip();
                m_interfaceIndex = iface.index();
                return true;
            }
        }
    }
    m_own = QHostAddress(QHostAddress::LocalHost);
    return true;
}

bool DeviceEmulator::start(QString* error)
{
    EventLog::instance().setQuiet(m_options.quiet);
    if (m_options.eventsFile &&
        !EventLog::instance().openEventsFile(*m_options.eventsFile, error)) {
        *error = QStringLiteral("cannot write the events file %1: %2")
                     .arg(*m_options.eventsFile, *error);
        return false;
    }
    if (!pickOwnAddress(error))
        return false;
    const QString announced = instanceName();
    if (m_options.announce && announced.toUtf8().size() > 63) {
        *error =
            QStringLiteral("the announced name \"%1\" is longer than the 63 bytes DNS-SD allows")
                .arg(announced);
        return false;
    }

    const QString folder = m_options.uploadDir.value_or(
        QDir::tempPath() + QStringLiteral("/pellora-emulator-uploads-%1").arg(getpid()));
    m_store = std::make_unique<UploadStore>(folder);
    if (!m_store->prepare(error))
        return false;

    m_touches = std::make_unique<TouchSender>(m_own, m_options.touchPort);
    if (!m_touches->open(error))
        return false;
    m_touches->setStartScript(m_options.touchScript, m_options.demoLoop, m_options.touchDelayMs);

    m_control = std::make_unique<ControlService>(m_touches.get());
    m_control->setPingScenario(m_options.pingScenario);
    m_controlServer = std::make_unique<HttpServer>(QStringLiteral("control"), m_control.get());
    m_control->setServer(m_controlServer.get());
    m_upload = std::make_unique<UploadService>(m_store.get());
    m_upload->setAnswerStatus(m_options.uploadStatus);
    m_upload->setMaxBodyBytes(m_options.uploadMaxBytes);
    m_uploadServer = std::make_unique<HttpServer>(QStringLiteral("upload"), m_upload.get());

    QString why;
    if (!m_controlServer->listen(m_own, m_options.controlPort, &why)) {
        *error = QStringLiteral("cannot listen on %1:%2 for the control server: %3")
                     .arg(m_own.toString())
                     .arg(m_options.controlPort)
                     .arg(why);
        return false;
    }
    if (!m_uploadServer->listen(m_own, m_options.uploadPort, &why)) {
        *error = QStringLiteral("cannot listen on %1:%2 for the upload server: %3")
                     .arg(m_own.toString())
                     .arg(m_options.uploadPort)
                     .arg(why);
        return false;
    }

    logLine(QStringLiteral("device"),
            QStringLiteral("\"%1\" at %2: control port %3, upload port %4, touches to port %5")
                .arg(announced, m_own.toString())
                .arg(m_options.controlPort)
                .arg(m_options.uploadPort)
                .arg(m_options.touchPort));
    logLine(QStringLiteral("device"),
            QStringLiteral("ping scenario %1; uploads answer %2 and go to %3")
                .arg(m_options.pingScenario.describe())
                .arg(m_options.uploadStatus)
                .arg(m_store->folder()));
    if (m_options.touchScript)
        logLine(QStringLiteral("device"),
                QStringLiteral("on touchback enable: %1%2")
                    .arg(m_options.touchScript->text,
                         m_options.demoLoop ? QStringLiteral(" (looping)") : QString()));
    logEvent(QStringLiteral("started"), {{QStringLiteral("address"), m_own.toString()},
                                         {QStringLiteral("name"), announced},
                                         {QStringLiteral("controlPort"), m_options.controlPort},
                                         {QStringLiteral("uploadPort"), m_options.uploadPort},
                                         {QStringLiteral("uploadDir"), m_store->folder()},
                                         {QStringLiteral("pid"), qint64(getpid())}});

    if (m_options.announce) {
        m_announcer =
            std::make_unique<AvahiAnnouncer>(announced, m_options.controlPort, m_interfaceIndex);
        if (!m_announcer->start(error))
            return false;
    } else {
        logLine(QStringLiteral("mdns"), QStringLiteral("not announcing (--no-announce)"));
    }

    if (m_options.stdinCommands) {
        m_stdin = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        connect(m_stdin.get(), &QSocketNotifier::activated, this, &DeviceEmulator::readStdin);
    }
    return true;
}

void DeviceEmulator::readStdin()
{
    char chunk[4096];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        m_stdin->setEnabled(false);
        logLine(QStringLiteral("command"),
                QStringLiteral("standard input closed; no more commands"));
        return;
    }
    m_stdinBuffer.append(chunk, n);
    qsizetype nl;
    while ((nl = m_stdinBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_stdinBuffer.left(nl)).trimmed();
        m_stdinBuffer.remove(0, nl + 1);
        if (line.isEmpty())
            continue;
        QString error;
        const bool ok = runCommand(line, &error);
        logLine(QStringLiteral("command"), ok ? line : QStringLiteral("%1: %2").arg(line, error));
        QJsonObject record{{QStringLiteral("line"), line}, {QStringLiteral("ok"), ok}};
        if (!ok)
            record.insert(QStringLiteral("error"), error);
        logEvent(QStringLiteral("command"), record);
    }
}

bool DeviceEmulator::runCommand(const QString& line, QString* error)
{
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString arg = line.section(QLatin1Char(' '), 1).trimmed();
    if (verb == QLatin1String("ping-scenario")) {
        const auto s = PingScenario::parse(arg, error);
        if (!s)
            return false;
        m_control->setPingScenario(*s);
        return true;
    }
    if (verb == QLatin1String("upload-status")) {
        bool ok = false;
        const int status = arg.toInt(&ok);
        if (!ok || status < 100 || status > 599) {
            *error = QStringLiteral("upload-status needs an HTTP status from 100 to 599");
            return false;
        }
        m_upload->setAnswerStatus(status);
        return true;
    }
    if (verb == QLatin1String("touch") || verb == QLatin1String("touch-loop")) {
        const auto script = TouchScript::parse(arg, m_options.touchIntervalMs, error);
        return script && m_touches->play(*script, verb == QLatin1String("touch-loop"), error);
    }
    if (verb == QLatin1String("stop-touches") && arg.isEmpty()) {
        m_touches->stop();
        return true;
    }
    // The announcement alone goes and comes back; the servers keep running.
    if (verb == QLatin1String("withdraw") && arg.isEmpty()) {
        if (m_announcer) {
            m_announcer.reset();
            logLine(QStringLiteral("mdns"), QStringLiteral("announcement withdrawn"));
        }
        return true;
    }
    if (verb == QLatin1String("announce") && arg.isEmpty()) {
        if (!m_announcer) {
            auto announcer = std::make_unique<AvahiAnnouncer>(instanceName(), m_options.controlPort,
                                                              m_interfaceIndex);
            if (!announcer->start(error))
                return false;
            m_announcer = std::move(announcer);
        }
        return true;
    }
    if (verb == QLatin1String("quit") && arg.isEmpty()) {
        emit quitRequested();
        return true;
    }
    *error = QStringLiteral("unknown command (ping-scenario S, upload-status CODE, touch SCRIPT, "
                            "touch-loop SCRIPT, stop-touches, withdraw, announce, quit)");
    return false;
}

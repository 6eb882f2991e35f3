#pragma once

// Helpers shared by the reliability tests: the namespaced network's tool, files on disk, the
// process's memory, and waiting while the event loop runs.

#include "TestHttpClient.h"
#include "control/PingServer.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <fstream>
#include <functional>
#include <memory>

namespace reliability {

// The harness of tests/harness/netns-avahi, when the test runs inside it.
inline QString netnsTool()
{
    return qEnvironmentVariable("PELLORA_NETNS_TOOL");
}

// Spins the event loop until `done` holds or the time is up.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Runs a program and waits for it while the event loop runs, so the wait never shows as a hang
// of the main thread. Its standard output, or nothing when it failed.
inline std::optional<QString> runCommand(const QString& program, const QStringList& args,
                                         int timeoutMs = 30000, QString* error = nullptr)
{
    QProcess process;
    process.start(program, args);
    const bool ended =
        spinUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!ended) {
            process.kill();
            process.waitForFinished(1000);
        }
        if (error)
            *error = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The harness of the namespaced network with `args`.
inline std::optional<QString> harness(const QStringList& args, int timeoutMs = 30000,
                                      QString* error = nullptr)
{
    return runCommand(netnsTool(), args, timeoutMs, error);
}

// The resident memory of this process, in MiB.
inline qint64 residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096 / (1024 * 1024);
}

// A file of `size` bytes in `dir` whose contents depend on the position, so a byte that goes
// missing or moves shows.
inline QString writePatternedFile(const QDir& dir, const QString& name, qint64 size)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += block.size()) {
        for (int i = 0; i < block.size(); ++i)
            block[i] = char(((written + i) * 2654435761u) >> 24);
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }
    return file.fileName();
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What one ping reported (on the main thread).
struct PingOutcome {
    QMutex mutex;
    int calls = 0;
    bool ok = false;
    QString message;
    int count()
    {
        QMutexLocker lock(&mutex);
        return calls;
    }
};

inline ControlEnvironment loopbackEnvironment()
{
    ControlEnvironment environment;
    environment.httpClient = &testHttpClient();
    environment.localIPAddress = [](const std::optional<QString>&) {
        return QStringLiteral("127.0.0.1");
    };
    return environment;
}

// One ping, as the heartbeat sends it, from 127.0.0.1 to `device`.
inline std::shared_ptr<PingOutcome> ping(const QString& device)
{
    auto outcome = std::make_shared<PingOutcome>();
    PingServer(loopbackEnvironment())
        .pingServerHeartbeatWithSelectedDeviceIP(device, QCoreApplication::instance(),
                                                 [outcome](bool ok, const QString& message) {
                                                     QMutexLocker lock(&outcome->mutex);
                                                     ++outcome->calls;
                                                     outcome->ok = ok;
                                                     outcome->message = message;
                                                 });
    return outcome;
}

} // namespace reliability

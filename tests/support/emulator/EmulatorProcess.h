#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <optional>

// The device emulator as a child process with an events file and commands on its standard
// input. `launcher` runs it elsewhere, e.g. {"netns-avahi", "exec", "device"}.
class EmulatorProcess {
public:
    explicit EmulatorProcess(QStringList arguments, QStringList launcher = {});
    ~EmulatorProcess();

    static QString binaryPath();

    // Starts it and waits for its "started" event. On failure, error() says why.
    bool start(int timeoutMs = 10000);
    // Ends it with SIGTERM (and SIGKILL after a while); returns its exit code.
    int stop(int timeoutMs = 5000);
    bool running() const;
    qint64 pid() const;
    QString error() const { return m_error; }

    // Every event so far, oldest first.
    QList<QJsonObject> events();
    QList<QJsonObject> events(const QString& name);
    // The first event (counting from event `from`) that matches, waiting up to timeoutMs.
    std::optional<QJsonObject> waitForEvent(const std::function<bool(const QJsonObject&)>& match,
                                            int timeoutMs = 5000, qsizetype from = 0);
    std::optional<QJsonObject> waitForEvent(const QString& name, int timeoutMs = 5000,
                                            qsizetype from = 0);
    qsizetype eventCount() { return events().size(); }
    // Lets go of the events that events() has returned so far (counting starts again with the
    // next one), for a caller that reads them as they come over a long run.
    void forgetEvents() { m_events.clear(); }

    // Sends a command line (the emulator must run with --stdin-commands) and waits until it
    // has been carried out. Returns false when it failed or no acknowledgement came.
    bool command(const QString& line, int timeoutMs = 5000);

    QString uploadDir() const { return m_dir.path() + QStringLiteral("/uploads"); }
    QString eventsPath() const { return m_dir.path() + QStringLiteral("/events.jsonl"); }
    // Its log so far (standard output and error).
    QByteArray log();

private:
    void readEvents();

    QStringList m_arguments;
    QStringList m_launcher;
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_partial;
    qint64 m_eventsOffset = 0;
    QList<QJsonObject> m_events;
    QString m_error;
};

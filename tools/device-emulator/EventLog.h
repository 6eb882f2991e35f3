#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QMutex>
#include <QString>

// Two records of what the emulator does: a log for people (one line per request, touch or state
// change, on standard output) and, when asked for, a JSON-lines file that tests read to learn what
// arrived. Both are written from the main thread and from the Avahi thread, hence the lock.
class EventLog {
public:
    static EventLog& instance();

    // Opens (truncates) the JSON-lines file. Returns false with a reason when it cannot.
    bool openEventsFile(const QString& path, QString* error);

    // A line for people, prefixed with the time of day and a short area tag.
    void line(const QString& area, const QString& text);
    // A record for tests; "event" names it and "ms" (time since start) is added.
    void event(const QString& name, QJsonObject fields);

    // Tests of the emulator's parts run without standard output noise.
    void setQuiet(bool quiet);

private:
    EventLog();
    QMutex m_mutex;
    QFile m_events;
    QElapsedTimer m_clock;
    bool m_quiet = false;
};

// Shorthands.
inline void logLine(const QString& area, const QString& text)
{
    EventLog::instance().line(area, text);
}
inline void logEvent(const QString& name, QJsonObject fields = {})
{
    EventLog::instance().event(name, std::move(fields));
}

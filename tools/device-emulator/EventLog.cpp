#include "EventLog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMutexLocker>
#include <cstdio>

EventLog& EventLog::instance()
{
    static EventLog log;
    return log;
}

EventLog::EventLog()
{
    m_clock.start();
}

bool EventLog::openEventsFile(const QString& path, QString* error)
{
    QMutexLocker lock(&m_mutex);
    m_events.setFileName(path);
    if (!m_events.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = m_events.errorString();
        return false;
    }
    return true;
}

void EventLog::setQuiet(bool quiet)
{
    QMutexLocker lock(&m_mutex);
    m_quiet = quiet;
}

void EventLog::line(const QString& area, const QString& text)
{
    QMutexLocker lock(&m_mutex);
    if (m_quiet)
        return;
    const QString stamp = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    const QByteArray out =
        (stamp + QLatin1Char(' ') + area.leftJustified(8) + QLatin1Char(' ') + text).toUtf8();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void EventLog::event(const QString& name, QJsonObject fields)
{
    QMutexLocker lock(&m_mutex);
    if (!m_events.isOpen())
        return;
    fields.insert(QStringLiteral("event"), name);
    fields.insert(QStringLiteral("ms"), double(m_clock.elapsed()));
    // One write per record, so a reader never sees half a line.
    m_events.write(QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n');
}

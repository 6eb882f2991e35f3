#include "Journal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

namespace chaos {

void Journal::note(const QString& what) const
{
    if (!m_quiet)
        std::fprintf(m_out, "[%7.1fs #%lld] %s\n", now() / 1000.0, static_cast<long long>(m_steps),
                     qPrintable(what));
    std::fflush(m_out);
}

bool Journal::setRecording(const QString& recordTo, const QString& replayOf)
{
    if (!replayOf.isEmpty()) {
        QFile in(replayOf);
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        m_replay = QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts);
        m_replayPath = replayOf;
    }
    if (!recordTo.isEmpty()) {
        m_record = std::fopen(QFile::encodeName(recordTo).constData(), "w");
        if (!m_record)
            return false;
    }
    return true;
}

void Journal::decided(const QString& decision)
{
    const QString line = QStringLiteral("%1 %2").arg(m_steps).arg(decision);
    if (m_record) {
        std::fprintf(m_record, "%s\n", qPrintable(line));
        std::fflush(m_record);
    }
    const qsizetype i = qsizetype(m_steps) - 1;
    if (m_departedAt >= 0 || i < 0 || i >= m_replay.size() || m_replay[i] == line)
        return;
    m_departedAt = m_steps;
    m_departure = QStringLiteral("recorded \"%1\", this run \"%2\"").arg(m_replay[i], line);
    std::fprintf(m_out, "[%7.1fs #%lld] replay departs from the recording: %s\n", now() / 1000.0,
                 static_cast<long long>(m_steps), qPrintable(m_departure));
    std::fflush(m_out);
}

QString Journal::replayVerdict() const
{
    if (m_replayPath.isEmpty())
        return {};
    if (m_departedAt >= 0)
        return QStringLiteral("departs from %1 at step %2: %3")
            .arg(m_replayPath)
            .arg(m_departedAt)
            .arg(m_departure);
    return QStringLiteral("follows %1 for all %2 of its steps that this run reached")
        .arg(m_replayPath)
        .arg(std::min<qint64>(m_steps, m_replay.size()));
}

void Journal::violation(const QString& what)
{
    ++m_violations;
    const QString text = QStringLiteral("step %1 (%2): %3").arg(m_steps).arg(m_action, what);
    m_violationTexts << text;
    std::fprintf(m_out, "VIOLATION %s\n", qPrintable(text));
    std::fflush(m_out);
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace chaos

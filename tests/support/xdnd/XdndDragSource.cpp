#include "XdndDragSource.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

XdndDragSource::~XdndDragSource()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool XdndDragSource::start(const QList<Offer>& offers, const QStringList& actions,
                           const QString& proposed)
{
    if (!m_dir.isValid())
        return false;
    QStringList arguments;
    int index = 0;
    for (const Offer& offer : offers) {
        // Through a file, so binary data (an image's bytes) goes as it is.
        QFile file(m_dir.filePath(QString::number(index++)));
        if (!file.open(QIODevice::WriteOnly) || file.write(offer.data) != offer.data.size())
            return false;
        arguments << QStringLiteral("--type") << offer.type << QStringLiteral("--data-file")
                  << file.fileName();
    }
    arguments << QStringLiteral("--actions") << actions.join(QLatin1Char(','));
    if (!proposed.isEmpty())
        arguments << QStringLiteral("--proposed") << proposed;
    arguments << QStringLiteral("--stdin");
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral(PELLORA_XDND_DRAG), arguments);
    return m_process.waitForStarted(5000);
}

QString XdndDragSource::errors() const
{
    return QString::fromLocal8Bit(const_cast<QProcess&>(m_process).readAllStandardError());
}

QStringList XdndDragSource::step(const QString& command)
{
    const QString verb = command.section(QLatin1Char(' '), 0, 0);
    m_process.write(command.toUtf8() + '\n');
    QStringList stepLines;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        // Not waitForReadyRead alone: the window answering the drag lives on this thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_process.waitForReadyRead(5);
        m_buffer += m_process.readAllStandardOutput();
        for (qsizetype end; (end = m_buffer.indexOf('\n')) >= 0;) {
            const QString text = QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            m_lines << text;
            if (text == QStringLiteral("ok ") + verb)
                return stepLines;
            stepLines << text;
        }
    }
    return {};
}

QString XdndDragSource::line(const QStringList& lines, const QString& prefix)
{
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->startsWith(prefix))
            return *it;
    }
    return {};
}

bool XdndDragSource::accepted(const QStringList& lines)
{
    return line(lines, QStringLiteral("status ")).contains(QStringLiteral(" accept=1"));
}

QString XdndDragSource::action(const QStringList& lines)
{
    const QString status = line(lines, QStringLiteral("status "));
    const qsizetype at = status.indexOf(QStringLiteral("action="));
    return at < 0 ? QString() : status.mid(at + 7);
}

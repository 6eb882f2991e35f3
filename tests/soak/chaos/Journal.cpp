#include "Journal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace chaos {

void Journal::note(const QString& what) const
{
    if (!m_quiet)
        std::fprintf(m_out, "[%7.1fs #%lld] %s\n", now() / 1000.0, static_cast<long long>(m_steps),
                     qPrintable(what));
    std::fflush(m_out);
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

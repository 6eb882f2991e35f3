#pragma once

#include "base/Diagnostics.h"

#include <QMutex>
#include <QStringList>

// While alive, collects every printLine() line instead of writing it to stdout. Lines may come
// from the HTTP client's thread.
class PrintedLines {
public:
    PrintedLines()
    {
        setPrintLineSink([this](const QString& line) {
            QMutexLocker lock(&m_mutex);
            m_lines << line;
        });
    }
    ~PrintedLines() { setPrintLineSink(nullptr); }
    PrintedLines(const PrintedLines&) = delete;
    PrintedLines& operator=(const PrintedLines&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

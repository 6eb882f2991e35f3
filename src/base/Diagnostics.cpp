#include "base/Diagnostics.h"

#include "base/DiagnosticsWriter.h"

#include <QMutex>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApp, "pellora.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "pellora.discovery", QtInfoMsg)
Q_LOGGING_CATEGORY(lcControl, "pellora.control", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTouchback, "pellora.touchback", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpload, "pellora.upload", QtInfoMsg)

namespace {
QMutex g_sinkMutex;
std::function<void(const QString&)> g_sink;
// Read on every line without the lock: tests set a sink, the program never does.
std::atomic<bool> g_haveSink{false};

void flushAtExit();

// Made at first use and never destroyed: a writer blocked on a stalled reader must not hold up
// the program's exit, which only waits a moment for the lines still queued.
StreamLineWriter& writerFor(int fd)
{
    static StreamLineWriter* const out = [] {
        std::atexit(flushAtExit);
        return new StreamLineWriter(STDOUT_FILENO, "standard output");
    }();
    static StreamLineWriter* const err = new StreamLineWriter(STDERR_FILENO, "standard error");
    return fd == STDERR_FILENO ? *err : *out;
}

void flushAtExit()
{
    flushDiagnostics(std::chrono::milliseconds(500));
}

bool toSink(QStringView line)
{
    if (!g_haveSink.load(std::memory_order_acquire))
        return false;
    QMutexLocker lock(&g_sinkMutex);
    if (!g_sink)
        return false;
    g_sink(line.toString());
    return true;
}
} // namespace

void printLine(const QString& line)
{
    if (toSink(line))
        return;
    writerFor(STDOUT_FILENO).append(withControlCharactersEscaped(line).toUtf8());
}

void printAsciiLine(QLatin1StringView line)
{
    if (g_haveSink.load(std::memory_order_acquire) && toSink(QString(line)))
        return;
    writerFor(STDOUT_FILENO).append(QByteArrayView(line.data(), line.size()));
}

void setPrintLineSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&g_sinkMutex);
    g_haveSink.store(bool(sink), std::memory_order_release);
    g_sink = std::move(sink);
}

bool flushDiagnostics(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const bool out = writerFor(STDOUT_FILENO).flush(timeout);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return writerFor(STDERR_FILENO).flush(std::max(left, std::chrono::milliseconds(0))) && out;
}

QString withControlCharactersEscaped(const QString& line)
{
    QString out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t u = line[i].unicode();
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f);
        // Bidirectional embeddings, overrides and isolates reorder the rest of the line on
        // screen, so a name could make a line read as something else.
        const bool bidi = (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
        if (control || bidi) {
            if (out.isNull())
                out = line.left(i);
            out += control ? QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'))
                           : QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        } else if (!out.isNull()) {
            out += line[i];
        }
    }
    return out.isNull() ? line : out;
}

namespace {
QtMessageHandler g_previousHandler = nullptr;

void escapingMessageHandler(QtMsgType type, const QMessageLogContext& context,
                            const QString& message)
{
    const bool ours = context.category && qstrncmp(context.category, "pellora.", 8) == 0;
    // Ours are written by the standard-error writer, as Qt would format them: the touch thread
    // logs too, and must not wait on a terminal or pipe. A fatal message still goes Qt's way.
    if (!ours || type == QtFatalMsg) {
        g_previousHandler(type, context, ours ? withControlCharactersEscaped(message) : message);
        return;
    }
    writerFor(STDERR_FILENO)
        .append(qFormatLogMessage(type, context, withControlCharactersEscaped(message)).toUtf8());
}
} // namespace

void installDiagnosticsMessageHandler()
{
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(escapingMessageHandler);
}

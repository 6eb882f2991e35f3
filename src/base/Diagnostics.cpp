#include "base/Diagnostics.h"

#include <QMutex>
#include <cstdio>

Q_LOGGING_CATEGORY(lcApp, "pellora.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "pellora.discovery", QtInfoMsg)
Q_LOGGING_CATEGORY(lcControl, "pellora.control", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTouchback, "pellora.touchback", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpload, "pellora.upload", QtInfoMsg)

namespace {
QMutex g_printMutex;
std::function<void(const QString&)> g_sink;
} // namespace

void printLine(const QString& line)
{
    QMutexLocker lock(&g_printMutex);
    if (g_sink) {
        g_sink(line);
        return;
    }
    const QByteArray bytes = withControlCharactersEscaped(line).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setPrintLineSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&g_printMutex);
    g_sink = std::move(sink);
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
    g_previousHandler(type, context, ours ? withControlCharactersEscaped(message) : message);
}
} // namespace

void installDiagnosticsMessageHandler()
{
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(escapingMessageHandler);
}

#include "Diagnostics.h"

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
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setPrintLineSink(std::function<void(const QString&)> sink)
{
    QMutexLocker lock(&g_printMutex);
    g_sink = std::move(sink);
}

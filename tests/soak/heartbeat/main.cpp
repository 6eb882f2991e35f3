// Heartbeat soak: a device that accepts connections and never answers, and a heartbeat that
// pings it for the equivalent of one hour of ticks, at a shortened interval and with the ping's
// answer limits shortened by the same factor (so the shipped 3 s of silence : 4 s ratio holds).
// Each second failure ends touchback; the soak turns it on again at once, as a user would, so
// the pings go on. Not much below 50 ms: Qt's coarse timers may fire 5% late, and the scaled run
// must keep that slack under one interval, as it is at the shipped 4 s.
// Prints the most requests outstanding when a tick sends (at most 1 at that ratio: each ping
// has failed before the next goes out; 15 under the former 60 s limit), the heartbeat's
// reactions, and the growth of the resident set after warm-up (at most 1 MiB). Run it in a private
// network namespace, as the run-heartbeat-soak target does, since it binds the device's port 5000
// on 127.0.0.2.

#include "RecordingHttpServer.h"
#include "app/HeartbeatMonitor.h"
#include "base/Diagnostics.h"
#include "control/CurlHttpClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>

namespace {

// Forwards to the real client with the request's limits scaled down.
class ScaledTimeoutClient final : public HttpClient {
public:
    explicit ScaledTimeoutClient(double factor) : m_factor(factor) {}
    void send(HttpRequest request, QObject* context, HttpHandler handler) override
    {
        request.timeoutMs = std::max(1, int(request.timeoutMs * m_factor));
        if (request.answerLimitMs > 0)
            request.answerLimitMs = std::max(1, int(request.answerLimitMs * m_factor));
        m_client.send(std::move(request), context, std::move(handler));
    }
    int outstandingRequests() const override { return m_client.outstandingRequests(); }

private:
    double m_factor;
    CurlHttpClient m_client;
};

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    QCommandLineOption ticksOption(QStringLiteral("ticks"),
                                   QStringLiteral("Ticks (900 = one hour)."), QStringLiteral("n"),
                                   QStringLiteral("900"));
    QCommandLineOption intervalOption(QStringLiteral("interval-ms"),
                                      QStringLiteral("Shortened tick interval."),
                                      QStringLiteral("ms"), QStringLiteral("50"));
    cli.addOption(ticksOption);
    cli.addOption(intervalOption);
    cli.process(app);
    const int ticks = cli.value(ticksOption).toInt();
    const int intervalMs = cli.value(intervalOption).toInt();
    constexpr int kShippedIntervalMs = 4000;
    const double factor = double(intervalMs) / kShippedIntervalMs;
    const int timeoutMs = int(kPingSilenceLimitMs * factor);
    // Ticks that fall within one ping's silence limit: 1.
    const int allowedOutstanding =
        (kPingSilenceLimitMs + kShippedIntervalMs - 1) / kShippedIntervalMs;
    constexpr long kAllowedGrowthKiB = 1024;

    setPrintLineSink([](const QString&) {}); // the unanswered pings print nothing anyway
    QLoggingCategory::setFilterRules(QStringLiteral("pellora.*=false"));

    RecordingHttpServer device;
    device.setReply(ScriptedReply::of(ScriptedReply::Behaviour::NeverAnswer));
    device.setKeepRequests(false);
    if (!device.listen(QHostAddress(QStringLiteral("127.0.0.2")), 5000)) {
        std::fprintf(stderr,
                     "cannot listen on 127.0.0.2:5000 (%s); run inside a private network "
                     "namespace: tests/harness/in-netns %s\n",
                     qPrintable(device.errorString()), argv[0]);
        return 2;
    }

    ScaledTimeoutClient client(factor);
    const ControlEnvironment environment{{}, &client};
    int pings = 0;
    int maxBeforeTick = 0; // requests still under way from earlier ticks when a tick sends
    RecordingAlertPresenter alerts;
    HeartbeatMonitor monitor(HeartbeatOptions{std::chrono::milliseconds(intervalMs),
                                              [&] {
                                                  ++pings;
                                                  maxBeforeTick = std::max(
                                                      maxBeforeTick, client.outstandingRequests());
                                                  return std::make_unique<PingServer>(environment);
                                              },
                                              &alerts});
    monitor.setDeviceAddress(QStringLiteral("127.0.0.2"));
    // Ends touchback as the dashboard does (the heartbeat stops), then turns it on again.
    int cleanups = 0;
    QObject::connect(&monitor, &Heartbeat::touchbackEnded, [&] {
        ++cleanups;
        monitor.stopServerPing();
        monitor.startServerPing();
    });

    int maxOutstanding = 0;
    long warmKiB = -1;
    const int warmUpTicks = 2 * allowedOutstanding + 30; // past the first timeouts
    QTimer sampler;
    sampler.setInterval(std::max(1, intervalMs / 4));
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        maxOutstanding = std::max(maxOutstanding, client.outstandingRequests());
        if (warmKiB < 0 && pings >= warmUpTicks)
            warmKiB = residentKiB();
        if (pings >= ticks) {
            sampler.stop();
            monitor.stopServerPing();
            app.quit();
        }
    });
    monitor.startServerPing();
    sampler.start();
    app.exec();

    const long endKiB = residentKiB();
    const long growthKiB = endKiB - warmKiB;
    const bool outstandingOk = maxBeforeTick <= allowedOutstanding;
    const bool peakOk = maxOutstanding <= allowedOutstanding + 1;
    const bool memoryOk = warmKiB >= 0 && growthKiB <= kAllowedGrowthKiB;
    // Every second ping fails the heartbeat; the last one may still be waiting for its pair.
    const bool reactionsOk = cleanups >= pings / 2 - 1 && cleanups <= pings / 2;
    std::printf("heartbeat soak: %d pings at %d ms, ping silence limit %d ms (shipped 4 s : 3 s)\n",
                pings, intervalMs, timeoutMs);
    std::printf("  connections the device accepted: %d, requests it saw: %d\n",
                device.connectionsAccepted(), device.requestCount());
    std::printf("  requests still under way when a tick sends its own, most: %d (limit %d, "
                "ratio %.2f) %s\n",
                maxBeforeTick, allowedOutstanding, double(maxBeforeTick) / allowedOutstanding,
                outstandingOk ? "ok" : "TOO MANY");
    // Should the last ping expire just as the new one goes out, one more is counted for that
    // instant: the peak may read limit + 1, never more.
    std::printf(
        "  outstanding requests at any instant, most: %d (limit %d + the one going out) %s\n",
        maxOutstanding, allowedOutstanding, peakOk ? "ok" : "TOO MANY");
    std::printf("  resident set after warm-up: %ld KiB, at the end: %ld KiB, growth %ld KiB "
                "(limit %ld KiB, ratio %.2f) %s\n",
                warmKiB, endKiB, growthKiB, kAllowedGrowthKiB,
                double(growthKiB) / double(kAllowedGrowthKiB), memoryOk ? "ok" : "TOO MUCH");
    std::printf(
        "  heartbeat reactions (one per two failed pings, expected %d): %d, alerts: %zu %s\n",
        pings / 2, cleanups, alerts.alerts.size(), reactionsOk ? "ok" : "WRONG");
    return outstandingOk && peakOk && memoryOk && reactionsOk ? 0 : 1;
}

// Measures how long a published device takes to appear as a row of the device list, against
// `avahi-browse -r` (avahi's own client, resolving too) seeing the same announcement in the same
// run, and prints the ratio. Goal: 1.1 or less.
//
//   bench_discovery [rounds]     (default 10; re-runs itself inside tests/harness/netns-avahi)

#include "discovery/AvahiDiscovery.h"
#include "discovery/DeviceListPanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Runs the event loop until `done` holds or `timeoutMs` pass.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick; // wakes the wait below now and then; the times measured come from the events
    tick.start(5);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int harness(const QStringList& args, QString* out = nullptr)
{
    QProcess process;
    process.start(qEnvironmentVariable("PELLORA_NETNS_TOOL"), args);
    process.waitForFinished(30000);
    if (out)
        *out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("PELLORA_NETNS")) {
        std::vector<char*> args{const_cast<char*>(PELLORA_NETNS_TOOL_PATH),
                                const_cast<char*>("run")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(PELLORA_NETNS_TOOL_PATH, args.data());
        std::perror("bench_discovery: cannot run the harness");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "pellora.*=false");
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;

    DeviceListPanel list(std::make_unique<AvahiDiscovery>());
    DeviceTable* table = list.devicesTableView();

    QProcess browse;
    browse.setProcessChannelMode(QProcess::SeparateChannels);
    browse.start(QStringLiteral("avahi-browse"), {"-r", "-p", "_airplay._tcp"});
    if (!browse.waitForStarted(5000)) {
        std::fprintf(stderr, "bench_discovery: avahi-browse did not start\n");
        return 1;
    }
    // Let both clients set up their browses before the first announcement.
    waitFor([] { return false; }, 1500);

    QElapsedTimer clock;
    clock.start();
    qint64 t0 = 0, appAt = -1, browseAt = -1;
    QString expectedHex, browseKey;
    QObject::connect(table->model(), &QAbstractItemModel::rowsInserted, [&] {
        if (appAt < 0 && list.pelloraDeviceHex().contains(expectedHex))
            appAt = clock.nsecsElapsed();
    });
    QByteArray pending;
    QObject::connect(&browse, &QProcess::readyReadStandardOutput, [&] {
        const qint64 now = clock.nsecsElapsed();
        pending += browse.readAllStandardOutput();
        qsizetype newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(newline));
            pending.remove(0, newline + 1);
            if (browseAt < 0 && line.startsWith(QLatin1String("=;")) && line.contains(browseKey))
                browseAt = now;
        }
    });

    std::vector<double> appMs, browseMs, ratios;
    std::printf("round   app row (ms)   avahi-browse -r (ms)   ratio\n");
    for (int round = 0; round < rounds; ++round) {
        expectedHex = QStringLiteral("0A0001%1").arg(round + 1, 2, 16, QLatin1Char('0')).toUpper();
        const QString label = QStringLiteral("Bench %1").arg(round + 1);
        const QString name = QStringLiteral("Quillet|%1|%2").arg(label, expectedHex);
        browseKey =
            QStringLiteral("Bench\\032%1\\124").arg(round + 1); // as avahi-browse -p escapes it
        appAt = browseAt = -1;

        QProcess publish;
        t0 = clock.nsecsElapsed();
        publish.start(qEnvironmentVariable("PELLORA_NETNS_TOOL"), {"publish", name, "7000"});
        if (!waitFor([&] { return appAt >= 0 && browseAt >= 0; }, 20000)) {
            std::fprintf(stderr,
                         "bench_discovery: round %d: no row or no avahi-browse line in 20 s\n",
                         round + 1);
            return 1;
        }
        publish.waitForFinished(30000);
        const QString handle = QString::fromUtf8(publish.readAllStandardOutput()).trimmed();

        const double a = double(appAt - t0) / 1e6, b = double(browseAt - t0) / 1e6;
        appMs.push_back(a);
        browseMs.push_back(b);
        ratios.push_back(a / b);
        std::printf("%5d   %12.1f   %20.1f   %5.3f\n", round + 1, a, b, a / b);
        std::fflush(stdout);

        if (harness({"unpublish", handle}) != 0 ||
            !waitFor([&] { return !list.pelloraDeviceHex().contains(expectedHex); }, 20000)) {
            std::fprintf(stderr, "bench_discovery: round %d: the row did not go\n", round + 1);
            return 1;
        }
        waitFor([] { return false; }, 500);
    }
    browse.terminate();
    browse.waitForFinished(3000);

    const double ratio = median(appMs) / median(browseMs);
    std::printf("\ndevice row after publish: median %.1f ms; avahi-browse -r: median %.1f ms\n",
                median(appMs), median(browseMs));
    std::printf("ratio (median app / median avahi-browse): %.3f   median of per-round ratios: %.3f "
                "  goal <= 1.1: %s\n",
                ratio, median(ratios), ratio <= 1.1 ? "met" : "NOT met");
    return 0;
}

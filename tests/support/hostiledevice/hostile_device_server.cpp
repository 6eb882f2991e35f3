// The hostile device as a process of its own, for tests that need it on the far side of a
// network link (the device side of tests/harness/netns-avahi).
//
//   pellora-test-hostile-device ADDRESS PORT [--read-rate BYTES_PER_SECOND]
//
// Prints "listening PORT" once it listens, then "completed N body BYTES" whenever a request's
// body has arrived in full; answers 200 "ok". Ends when its standard input closes.
#include "HostileHttpDevice.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s ADDRESS PORT [--read-rate BYTES_PER_SECOND]\n", argv[0]);
        return 2;
    }
    HostileHttpDevice::Plan plan;
    plan.body = "ok";
    const qsizetype rate = args.indexOf(QStringLiteral("--read-rate"));
    if (rate > 0 && rate + 1 < args.size())
        plan.readBytesPerSecond = args[rate + 1].toLongLong();
    HostileHttpDevice device;
    device.setPlan(plan);
    if (!device.listen(QHostAddress(args[1]), quint16(args[2].toUInt()))) {
        std::fprintf(stderr, "cannot listen on %s:%s\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("listening %u\n", unsigned(device.port()));
    std::fflush(stdout);

    int reported = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (device.requestsCompleted() != reported) {
            reported = device.requestsCompleted();
            std::printf("completed %d body %lld\n", reported, device.requestBodyBytes());
            std::fflush(stdout);
        }
    });
    poll.start(50);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

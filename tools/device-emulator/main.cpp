// pellora-device-emulator: a display device on the network, for tests, demos and development
// without hardware. See --help.
#include "DeviceEmulator.h"
#include "EmulatorOptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void printText(FILE* out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellora-device-emulator"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));

    const EmulatorOptions::Parsed parsed = EmulatorOptions::parse(QCoreApplication::arguments());
    switch (parsed.outcome) {
    case EmulatorOptions::Outcome::Help:
        printText(stdout, EmulatorOptions::helpText());
        return 0;
    case EmulatorOptions::Outcome::Version:
        printText(stdout, QStringLiteral("pellora-device-emulator %1\n")
                              .arg(QCoreApplication::applicationVersion()));
        return 0;
    case EmulatorOptions::Outcome::Error:
        printText(stderr,
                  QStringLiteral("pellora-device-emulator: %1\nTry --help.\n").arg(parsed.error));
        return 2;
    case EmulatorOptions::Outcome::Run:
        break;
    }

    // SIGINT and SIGTERM end the run through the event loop, so the announcement is withdrawn.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &byte, 1);
            QCoreApplication::quit();
        });
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::signal(SIGHUP, onSignal);
    }
    std::signal(SIGPIPE, SIG_IGN);

    DeviceEmulator emulator(parsed.options);
    QObject::connect(&emulator, &DeviceEmulator::quitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QString error;
    if (!emulator.start(&error)) {
        printText(stderr, QStringLiteral("pellora-device-emulator: %1\n").arg(error));
        return 1;
    }
    return app.exec();
}

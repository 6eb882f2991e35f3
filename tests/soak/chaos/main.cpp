// The chaos soak: the real app, made by the composition root, against the device emulator across
// the namespaced network, while a driver does what a user and a network do, at random from a
// printed seed, and checks after every step what must always hold (Invariants.h). At the end it
// prints steps, violations, RSS growth and open descriptors.
//
// In-process, like the end-to-end tests: the driver reaches the app's widgets and state
// directly, so it can check the dashboard after every step without an accessibility bus, and a
// sanitizer build of this one program covers the app. The emulator is a separate process, on the
// other side of the link, so quitting it and cutting the link are real.
//
//   Driver         the random steps, the warm-up, settling and the report
//   UserActions    what the user does, through the app's widgets
//   DeviceActions  what the device and the network do, and bringing each back
//   Invariants     what must hold after every step, and the violations
//   AlertAnswerer  answers the alerts and the file picker
//   AppUnderTest   builds the app; the only part that calls the app's own classes
//   Testbed        the namespaced network and the emulator process
//   Probes         the process's memory, descriptors and main thread
//
// A seed replays a run: every step's draws come from the seed and the step's number, what the
// device and the network take away comes back after a drawn number of steps, and after a drop
// the driver waits for the app's answer. What still depends on the machine's pace (how soon a
// heartbeat fails) can make a replay meet another state: --record writes each step's decision
// and the state it met, --replay compares a run with such a record and reports the first step
// where it departs.
//
// Usage: pellora-chaos [--seconds N] [--seed S] [--quiet] [--app-log FILE] [--record FILE]
//                      [--replay FILE]
//        (inside tests/harness/netns-avahi run, with a DISPLAY; tests/soak/chaos/run-chaos does
//        both)
#include "Driver.h"
#include "Journal.h"
#include "base/MemoryUse.h"

#include <QApplication>
#include <QRandomGenerator>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // As the app's own main() does.
    keepFreedMemoryReturned();
    QApplication app(argc, argv);
    trimFreedMemoryPeriodically(&app);
    QStringList args = app.arguments();
    int seconds = 120;
    quint32 seed = QRandomGenerator::system()->generate() % 1000000;
    bool quiet = false;
    QString appLog = QStringLiteral("/dev/null");
    QString recordTo, replayOf;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            seed = args[++i].toUInt();
        else if (args[i] == QLatin1String("--quiet"))
            quiet = true;
        else if (args[i] == QLatin1String("--app-log") && i + 1 < args.size())
            appLog = args[++i];
        else if (args[i] == QLatin1String("--record") && i + 1 < args.size())
            recordTo = args[++i];
        else if (args[i] == QLatin1String("--replay") && i + 1 < args.size())
            replayOf = args[++i];
        else {
            std::fprintf(stderr, "usage: pellora-chaos [--seconds N] [--seed S] [--quiet] "
                                 "[--app-log FILE] [--record FILE] [--replay FILE]\n");
            return 2;
        }
    }
    // The report keeps the original standard output; the app's lines go to the log.
    FILE* report = fdopen(dup(STDOUT_FILENO), "w");
    if (FILE* log = std::fopen(appLog.toLocal8Bit().constData(), "w")) {
        dup2(fileno(log), STDOUT_FILENO);
        std::fclose(log);
    }
    chaos::Journal journal(report, quiet);
    if (!journal.setRecording(recordTo, replayOf)) {
        std::fprintf(stderr, "pellora-chaos: cannot open the record or the replay file\n");
        return 2;
    }
    chaos::Driver driver(journal, seed, seconds);
    return driver.run();
}

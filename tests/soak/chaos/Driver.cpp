#include "Driver.h"

#include "EmulatorProcess.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <functional>
#include <random>

namespace chaos {

Driver::Driver(Journal& journal, quint32 seed, int seconds)
    : m_journal(journal), m_seed(seed), m_seconds(seconds), m_rng(seed), m_testbed(journal),
      m_invariants(journal, m_world, m_testbed, m_app),
      m_user(journal, m_world, m_app, m_testbed, m_invariants, m_rng, seed),
      m_device(journal, m_world, m_testbed, m_invariants, m_rng),
      m_alerts(journal, m_world, m_invariants, seed), m_watchdog(journal.out())
{
}

bool Driver::setUp()
{
    if (!m_testbed.insideHarness()) {
        std::fprintf(stderr, "SKIPPED: run under tests/harness/netns-avahi run\n");
        return false;
    }
    m_testbed.lookUpAddresses();
    if (const QString e = m_invariants.watchPointer(); !e.isEmpty()) {
        std::fprintf(stderr, "SKIPPED: %s\n", qPrintable(e));
        return false;
    }
    m_user.prepare();
    if (!m_device.startEmulator())
        return false;
    m_alerts.start();
    if (!m_app.start())
        return false;
    m_app.onUploadRows(
        [this](int key, const QString& name) { m_invariants.uploadRowAdded(key, name); },
        [this](int key) { m_invariants.uploadRowRemoved(key); });
    return true;
}

void Driver::step()
{
    m_journal.beginStep();
    // Every draw of this step comes from the seed and the step's number alone: a step that draws
    // more or less than in another run (a row to cancel that was not there yet) leaves the steps
    // after it as they were.
    std::seed_seq stepSeed{m_seed, quint32(m_journal.steps())};
    m_rng.seed(stepSeed);
    m_device.restoreDue(false);
    struct Action {
        const char* name;
        int weight;
        std::function<void()> run;
    };
    const bool paired = m_world.pairedHex.has_value();
    const Mode mode = m_world.mode;
    const bool idle = paired && mode == Mode::Idle;
    UserActions& user = m_user;
    DeviceActions& device = m_device;
    const std::vector<Action> actions = {
        {"pick", paired ? 2 : 10,
         [&] {
             user.pickDevice();
         }},
        {"disconnect", paired ? 3 : 0,
         [&] {
             user.disconnect();
         }},
        {"touch switch", paired && mode != Mode::Casting ? 6 : 0,
         [&] {
             user.toggleSwitch();
         }},
        {"cast button", paired && mode != Mode::Touch ? 6 : 0,
         [&] {
             user.toggleCast();
         }},
        {"drop small file", idle ? 5 : 0,
         [&] {
             user.dropFile(Upload::Small, false);
         }},
        {"drop large file", idle ? 2 : 0,
         [&] {
             user.dropFile(Upload::Large, false);
         }},
        {"drop vanishing file", idle ? 2 : 0,
         [&] {
             user.dropFile(Upload::Vanishing, false);
         }},
        {"choose file", idle ? 2 : 0,
         [&] {
             user.dropFile(Upload::Small, true);
         }},
        {"popover", 4,
         [&] {
             user.popover(m_rng.bounded(2u) == 0);
         }},
        {"cancel upload", 3,
         [&] {
             user.cancelUpload();
         }},
        {"ping scenario", 5,
         [&] {
             device.pingScenario();
         }},
        {"upload status", 3,
         [&] {
             device.uploadStatus();
         }},
        {"stream touches", 4,
         [&] {
             device.streamTouches();
         }},
        {"restart emulator", 1,
         [&] {
             device.restartEmulator();
         }},
        {"announcement", 2,
         [&] {
             device.announcement();
         }},
        {"avahi-daemon", 1,
         [&] {
             device.avahi();
         }},
        {"link", 1,
         [&] {
             device.link();
         }},
        {"wait", 3,
         [&] {
             wait(int(m_rng.bounded(800u)));
         }},
    };
    int total = 0;
    for (const Action& a : actions)
        total += a.weight;
    int r = int(m_rng.bounded(quint32(total)));
    for (const Action& a : actions) {
        if (r < a.weight) {
            const QString name = QString::fromLatin1(a.name);
            m_journal.setAction(name);
            // What a replay of the seed must meet and do at this step.
            static const char* const modes[] = {"idle", "casting", "touch"};
            m_journal.decided(
                QStringLiteral("%1 (%2, %3)")
                    .arg(name, paired ? QStringLiteral("paired") : QStringLiteral("unpaired"))
                    .arg(QLatin1String(modes[int(mode)])));
            ++m_actionCounts[name];
            const qint64 began = m_journal.now();
            a.run();
            if (m_journal.now() - began > 2000)
                m_journal.note(
                    QStringLiteral("(%1 took %2 ms)").arg(name).arg(m_journal.now() - began));
            break;
        }
        r -= a.weight;
    }
    // A user's pace, and time for the app to answer.
    wait(20 + int(m_rng.bounded(180u)));
    m_invariants.check();
}

// Brings the world back and the app to rest: link, daemons and emulator up, uploads ended, no
// popover, touchback off and the receiver closed, unpaired.
void Driver::settle()
{
    m_device.restoreDue(true);
    if (!m_testbed.emulator())
        m_device.startEmulator();
    if (m_world.pingScenario != QLatin1String("alive") && m_testbed.emulator()) {
        m_testbed.emulator()->command(QStringLiteral("ping-scenario alive"));
        m_world.pingScenario = QStringLiteral("alive");
    }
    QDeadlineTimer t(kUploadEndMs);
    while (!t.hasExpired() && std::any_of(m_world.uploads.begin(), m_world.uploads.end(),
                                          [](const Upload& u) { return u.endedAt < 0; })) {
        wait(200);
        m_invariants.check();
    }
    wait(3500);
    m_invariants.check();
    if (!m_world.pairedHex)
        m_user.pickDevice();
    wait(300);
    m_invariants.check();
    if (m_world.mode == Mode::Touch)
        m_user.toggleSwitch();
    if (m_world.mode == Mode::Idle && m_world.pairedHex) {
        m_user.toggleCast(); // on: the receiver opens
        wait(300);
        m_invariants.check();
    }
    if (m_world.mode == Mode::Casting)
        m_user.toggleCast(); // off: the receiver closes
    wait(300);
    m_invariants.check();
    if (m_world.pairedHex)
        m_user.disconnect();
    // Idle threads of Qt's pools end after 30 s; wait for them, so that the descriptors counted
    // are the ones that stay.
    wait(32000);
    m_invariants.check();
}

int Driver::run()
{
    FILE* out = m_journal.out();
    std::fprintf(out, "chaos: seed %u, %d s (replay with --seed %u)\n", m_seed, m_seconds, m_seed);
    std::fflush(out);
    m_journal.startClock();
    if (!setUp())
        return 77;
    // One round of every kind first, so what the app makes on first use (the picker, both
    // popovers, a refused upload's alert; settling casts) is there at the start figure too.
    m_user.pickDevice();
    wait(500);
    m_invariants.check();
    m_user.toggleSwitch();
    wait(300);
    m_user.toggleSwitch();
    m_user.popover(true);
    m_user.popover(false);
    m_user.dropFile(Upload::Small, false);
    m_user.dropFile(Upload::Small, true);
    wait(1500);
    m_device.setUploadStatus(500);
    m_user.dropFile(Upload::Small, false);
    wait(1500);
    m_device.setUploadStatus(200);
    settle();
    // As before the end figure.
    wait(2000);
    const qint64 rssStart = rssKiB();
    const int fdsStart = openFds();
    const QString fdsStartList = fdList();
    qint64 rssMax = rssStart;
    qint64 lastRssSample = m_journal.now();
    std::fprintf(out, "chaos: at rest after warm-up: RSS %lld KiB, %d open fds\n",
                 static_cast<long long>(rssStart), fdsStart);

    const qint64 end = m_journal.now() + qint64(m_seconds) * 1000;
    while (m_journal.now() < end) {
        step();
        if (m_journal.now() - lastRssSample > 10000) {
            lastRssSample = m_journal.now();
            rssMax = std::max(rssMax, rssKiB());
        }
    }
    m_journal.note(QStringLiteral("time is up; settling"));
    settle();
    m_invariants.checkUploads(true);
    // A few rounds of the event loop for deferred deletes and closed sockets.
    wait(2000);
    const qint64 rssEnd = rssKiB();
    const int fdsEnd = openFds();
    rssMax = std::max(rssMax, rssEnd);
    printReport(rssStart, rssEnd, rssMax, fdsStart, fdsEnd, fdsStartList);

    m_app.close();
    m_device.stopEmulator();
    m_alerts.stop();
    return m_journal.violations() == 0 && m_testbed.emulatorCrashes() == 0 &&
                   m_watchdog.stalls() == 0 && fdsEnd == fdsStart
               ? 0
               : 1;
}

void Driver::printReport(qint64 rssStart, qint64 rssEnd, qint64 rssMax, int fdsStart, int fdsEnd,
                         const QString& fdsStartList)
{
    FILE* out = m_journal.out();
    std::fprintf(out, "\nchaos: seed %u, %.0f s, %lld steps\n", m_seed, m_journal.now() / 1000.0,
                 static_cast<long long>(m_journal.steps()));
    for (const auto& [name, count] : m_actionCounts)
        std::fprintf(out, "  %-22s %lld\n", qPrintable(name), static_cast<long long>(count));
    std::fprintf(out, "  alerts:");
    for (const auto& [text, count] : m_invariants.alertCounts())
        std::fprintf(out, " \"%s\" %lld;", qPrintable(text), static_cast<long long>(count));
    int ok = 0;
    for (const Upload& u : m_world.uploads)
        ok += u.deviceStatus == 200;
    std::fprintf(out, "\n  uploads: %zu sent, %d stored with the right sha256\n",
                 m_world.uploads.size(), ok);
    std::fprintf(out, "%-28s %lld\n", "steps", static_cast<long long>(m_journal.steps()));
    std::fprintf(out, "%-28s %lld\n", "invariant violations",
                 static_cast<long long>(m_journal.violations()));
    std::fprintf(out, "%-28s %d\n", "emulator crashes/reports", m_testbed.emulatorCrashes());
    std::fprintf(out, "%-28s %d\n", "main-thread stalls > 15 s", m_watchdog.stalls());
    std::fprintf(out, "%-28s %lld KiB -> %lld KiB (max %lld), growth %lld KiB\n", "RSS at rest",
                 static_cast<long long>(rssStart), static_cast<long long>(rssEnd),
                 static_cast<long long>(rssMax), static_cast<long long>(rssEnd - rssStart));
    std::fprintf(out, "%-28s %d -> %d\n", "open fds at rest", fdsStart, fdsEnd);
    if (fdsEnd != fdsStart)
        std::fprintf(out, "  fds at start:\n  %s\n  fds at end:\n  %s\n", qPrintable(fdsStartList),
                     qPrintable(fdList()));
    if (const QString verdict = m_journal.replayVerdict(); !verdict.isEmpty())
        std::fprintf(out, "%-28s %s\n", "replay", qPrintable(verdict));
    for (const QString& v : m_journal.violationTexts())
        std::fprintf(out, "  violation: %s\n", qPrintable(v));
    std::fflush(out);
}

} // namespace chaos

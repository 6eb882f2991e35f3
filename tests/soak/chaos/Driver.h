#pragma once

#include "Alerts.h"
#include "AppUnderTest.h"
#include "DeviceActions.h"
#include "Invariants.h"
#include "Journal.h"
#include "Probes.h"
#include "Testbed.h"
#include "UserActions.h"
#include "World.h"

#include <QRandomGenerator>
#include <map>

namespace chaos {

// The random steps: each draws a user, device or network action from the seed, weighted by what
// the dashboard allows, leaves the app a user's pace to answer and checks the invariants. Runs a
// warm-up round of every kind first, then steps for the time given, then brings the world back
// and the app to rest and prints the report.
class Driver {
public:
    Driver(Journal& journal, quint32 seed, int seconds);
    // The exit code: 0 when nothing was wrong, 1 when something was, 77 when it cannot run here.
    int run();

private:
    bool setUp();
    void step();
    void settle();
    void printReport(qint64 rssStart, qint64 rssEnd, qint64 rssMax, int fdsStart, int fdsEnd,
                     const QString& fdsStartList);

    Journal& m_journal;
    quint32 m_seed;
    int m_seconds;
    QRandomGenerator m_rng;
    World m_world;
    Testbed m_testbed;
    AppUnderTest m_app;
    Invariants m_invariants;
    UserActions m_user;
    DeviceActions m_device;
    AlertAnswerer m_alerts;
    Watchdog m_watchdog;
    std::map<QString, qint64> m_actionCounts;
};

} // namespace chaos

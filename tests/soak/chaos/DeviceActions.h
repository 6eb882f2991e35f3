#pragma once

#include <QRandomGenerator>

namespace chaos {

class Invariants;
class Journal;
class Testbed;
struct World;

// What the device and the network do: ping scenarios and upload statuses at the emulator,
// touches from it, the emulator quitting, its announcement withdrawn, an avahi-daemon stopped,
// the link taken down; and, when due, each brought back.
class DeviceActions {
public:
    DeviceActions(Journal& journal, World& world, Testbed& testbed, Invariants& invariants,
                  QRandomGenerator& rng);

    bool startEmulator();
    // Reads what the device recorded first, so no upload's record is lost.
    void stopEmulator();

    void pingScenario();
    void uploadStatus();
    void setUploadStatus(int status);
    void streamTouches();
    void restartEmulator();
    void announcement();
    void avahi();
    void link();
    // Brings back what is due (all: everything taken away, now).
    void restoreDue(bool all);

private:
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }
    // The step some `ms` from now at a user's pace (a step takes about 150 ms).
    qint64 stepsFromNow(int ms) const;
    void disturbed();

    Journal& m_journal;
    World& m_world;
    Testbed& m_testbed;
    Invariants& m_invariants;
    QRandomGenerator& m_rng;
};

} // namespace chaos

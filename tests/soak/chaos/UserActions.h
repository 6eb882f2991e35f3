#pragma once

#include "World.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace chaos {

class AppUnderTest;
class Invariants;
class Journal;
class Testbed;

// What the user does, through the app's widgets as a user would reach them; each action tells
// the world what it did.
class UserActions {
public:
    UserActions(Journal& journal, World& world, AppUnderTest& app, const Testbed& testbed,
                const Invariants& invariants, QRandomGenerator& rng, quint32 seed);

    // Makes the large file's contents (from the seed).
    void prepare();

    // False when the dashboard was not at rest or the device was not listed.
    bool pickDevice();
    void disconnect();
    void toggleSwitch();
    void toggleCast();
    void dropFile(Upload::Kind kind, bool throughPicker);
    void cancelUpload();
    void popover(bool settings);

private:
    int pick(int n) { return int(m_rng.bounded(quint32(n))); }

    Journal& m_journal;
    World& m_world;
    AppUnderTest& m_app;
    const Testbed& m_testbed;
    const Invariants& m_invariants;
    QRandomGenerator& m_rng;
    quint32 m_seed;
    QTemporaryDir m_files;
    int m_uploadSerial = 0;
    QByteArray m_largeData;
    QByteArray m_largeSha;
};

} // namespace chaos

#pragma once

#include "XRawEventListener.h"

#include <QString>
#include <map>

namespace chaos {

class AppUnderTest;
class Journal;
class Testbed;
struct World;

// What must always hold, judged against what the driver knows of the world:
//   - the dashboard shows a row of the pairing table that fits what the driver did (a cast or the
//     touch switch may end by itself only after the device or the network misbehaved);
//   - every alert says something that the action under way, or the device's or network's
//     misbehaviour, explains;
//   - every upload ends, with the device's outcome and, on success, the device's sha256 equal to
//     the file's;
//   - the X server sees no pointer event outside a window in which touchback is on.
class Invariants {
public:
    Invariants(Journal& journal, World& world, Testbed& testbed, AppUnderTest& app);

    // Empty on success, else why the pointer cannot be watched.
    QString watchPointer() { return m_pointer.open(); }

    // After every step.
    void check();
    // final: the run is over, so every upload's outcome is due and the alerts are counted.
    void checkUploads(bool final);
    // The device's records of the uploads it received, read before the emulator goes.
    void readDeviceEvents();
    // The progress view's own account of its rows, as they come and go: a row counts when it is
    // made, whether or not the upload area shows at that moment.
    void uploadRowAdded(int key, const QString& fileName);
    void uploadRowRemoved(int key);

    // An alert has opened (once per alert, however often it comes back on top).
    void alertOpened(const QString& text, const QString& informativeText);
    int alertsSeen() const { return m_alertSerial; }
    const std::map<QString, qint64>& alertCounts() const { return m_alertCounts; }

    // The device or the network misbehaves now, or did recently enough to explain what the app
    // does.
    bool unsettled() const;

private:
    void checkDashboard();
    void checkPointer();

    Journal& m_journal;
    World& m_world;
    Testbed& m_testbed;
    AppUnderTest& m_app;
    XRawEventListener m_pointer;
    qint64 m_touchOffAt;
    bool m_wasTouchOn = false;
    std::map<QString, qint64> m_alertCounts;
    int m_failureAlerts = 0;
    int m_alertSerial = 0;
};

} // namespace chaos

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace chaos {

// A heartbeat answer may come up to the control requests' 60 s inactivity limit late, and two
// failures end touchback: anything the device or the network did this long ago still explains
// an ending.
constexpr qint64 kAftermathMs = 70000;
// How long the pointer may still move after touchback went off (datagrams in flight).
constexpr qint64 kTouchGraceMs = 3000;
// Longer than the upload's 60 s inactivity limit plus a large file at a slow pace.
constexpr qint64 kUploadEndMs = 180000;

inline const QString kDeviceHex = QStringLiteral("0A4D0002");
inline const QString kDeviceName = QStringLiteral("Room 12");

struct Upload {
    QString name;
    QByteArray sha;
    enum Kind { Small, Large, Vanishing } kind = Small;
    qint64 droppedAt = 0;
    int statusAtDrop = 200;
    bool unsettled = false; // the device or network changed during its life
    bool rowSeen = false;
    int rowKey = 0; // the progress view's key for its row, once it has one
    qint64 endedAt = -1;
    std::optional<int> deviceStatus;
    QString deviceSha;
    bool checked = false;
    bool notTaken = false; // the app never got it: unpaired before it took it, or no picker
    bool cancelled = false;
};

enum class Mode { Idle, Casting, Touch };

// What the driver knows of the world: what it did to the app, the device and the network, and
// when. The invariants judge the app against it.
struct World {
    std::optional<QString> pairedHex;
    Mode mode = Mode::Idle;

    QString pingScenario = QStringLiteral("alive");
    int uploadStatus = 200;
    bool announced = true;
    bool linkDown = false;
    bool appAvahiDown = false;
    bool deviceAvahiDown = false;
    // The step at which what the driver took away comes back (-1: nothing to bring back).
    // Counted in steps, not time, so that a replay brings it back at the same point.
    qint64 restoreLinkAt = -1, restoreEmulatorAt = -1, restoreAnnounceAt = -1,
           restoreAppAvahiAt = -1, restoreDeviceAvahiAt = -1;
    qint64 lastDisturbance = -kAftermathMs;
    qint64 lastBusy = -kAftermathMs;
    qint64 listableSince = 0; // since when the device should be in the list

    QStringList expectedAlerts; // what the action under way may bring
    // The picker: the file the driver will choose, or none to cancel.
    std::optional<QString> pickerChoice;
    int pickersAnswered = 0;
    bool pickerRefused = false; // the dialog would not take the chosen file

    std::vector<Upload> uploads;
    std::map<QString, size_t> uploadByName;

    // The device or the network changed under the uploads still under way.
    void unsettleRunningUploads()
    {
        for (Upload& u : uploads)
            if (u.endedAt < 0)
                u.unsettled = true;
    }
};

} // namespace chaos

#include "DeviceActions.h"

#include "EmulatorProcess.h"
#include "Invariants.h"
#include "Journal.h"
#include "Testbed.h"
#include "World.h"

namespace chaos {

DeviceActions::DeviceActions(Journal& journal, World& world, Testbed& testbed,
                             Invariants& invariants, QRandomGenerator& rng)
    : m_journal(journal), m_world(world), m_testbed(testbed), m_invariants(invariants), m_rng(rng)
{
}

qint64 DeviceActions::stepsFromNow(int ms) const
{
    return m_journal.steps() + 1 + ms / 150;
}

void DeviceActions::disturbed()
{
    m_world.lastDisturbance = m_journal.now();
}

bool DeviceActions::startEmulator()
{
    return m_testbed.startEmulator(m_world.pingScenario, m_world.uploadStatus, m_world.announced);
}

void DeviceActions::stopEmulator()
{
    if (!m_testbed.emulator())
        return;
    m_invariants.readDeviceEvents();
    m_testbed.stopEmulator();
}

void DeviceActions::pingScenario()
{
    // Most of the time the device is well.
    static const QStringList scenarios = {QStringLiteral("alive"),
                                          QStringLiteral("alive"),
                                          QStringLiteral("alive"),
                                          QStringLiteral("busy"),
                                          QStringLiteral("cast-off-after:3"),
                                          QStringLiteral("fail"),
                                          QStringLiteral("fail:404"),
                                          QStringLiteral("hang"),
                                          QStringLiteral("closed")};
    const QString s = scenarios.at(pick(int(scenarios.size())));
    EmulatorProcess* emulator = m_testbed.emulator();
    if (!emulator)
        return;
    if (s == QLatin1String("closed"))
        // The control port goes away for good: only a restart brings it back.
        m_world.restoreEmulatorAt = stepsFromNow(2000 + pick(8000));
    if (s != QLatin1String("alive"))
        disturbed();
    if (s == QLatin1String("busy"))
        m_world.lastBusy = m_journal.now();
    if (!emulator->command(QStringLiteral("ping-scenario ") + s))
        m_journal.violation(QStringLiteral("the emulator did not take ping-scenario ") + s);
    // Leaving a misbehaving scenario is a disturbance too: a ping of the old one may be under way.
    disturbed();
    m_world.pingScenario = s;
    m_journal.note(QStringLiteral("device: ping-scenario %1").arg(s));
}

void DeviceActions::uploadStatus()
{
    static const int statuses[] = {200, 200, 200, 500, 404};
    setUploadStatus(statuses[pick(5)]);
}

void DeviceActions::setUploadStatus(int status)
{
    EmulatorProcess* emulator = m_testbed.emulator();
    if (!emulator || !emulator->command(QStringLiteral("upload-status %1").arg(status)))
        return;
    if (status != m_world.uploadStatus)
        m_world.unsettleRunningUploads();
    m_world.uploadStatus = status;
    m_journal.note(QStringLiteral("device: upload-status %1").arg(status));
}

void DeviceActions::streamTouches()
{
    EmulatorProcess* emulator = m_testbed.emulator();
    if (!emulator)
        return;
    // Taps on the right half of the screen, away from the window, or moves around the middle.
    const QString script =
        pick(2) == 0 ? QStringLiteral("stream:100:%1").arg(20 + pick(100))
                     : QStringLiteral("tap:%1,%2").arg(22000 + pick(10000)).arg(1000 + pick(30000));
    // Refused while no computer has touchback on: that is the device's business.
    emulator->command(QStringLiteral("touch ") + script);
    m_journal.note(QStringLiteral("device: touch %1").arg(script));
}

void DeviceActions::restartEmulator()
{
    if (!m_testbed.emulator())
        return;
    stopEmulator();
    disturbed();
    m_world.unsettleRunningUploads();
    m_world.restoreEmulatorAt = stepsFromNow(pick(5000));
    m_journal.note(QStringLiteral("device: quit"));
}

void DeviceActions::announcement()
{
    EmulatorProcess* emulator = m_testbed.emulator();
    if (!emulator || !m_world.announced)
        return;
    emulator->command(QStringLiteral("withdraw"));
    m_world.announced = false;
    m_world.restoreAnnounceAt = stepsFromNow(pick(6000));
    m_journal.note(QStringLiteral("device: announcement withdrawn"));
}

void DeviceActions::avahi()
{
    const bool app = pick(2) == 0;
    bool& down = app ? m_world.appAvahiDown : m_world.deviceAvahiDown;
    if (down)
        return;
    m_testbed.setAvahi(app, false);
    down = true;
    (app ? m_world.restoreAppAvahiAt : m_world.restoreDeviceAvahiAt) =
        stepsFromNow(500 + pick(6000));
    m_journal.note(QStringLiteral("%1 avahi-daemon stopped").arg(app ? "app" : "device"));
}

void DeviceActions::link()
{
    if (m_world.linkDown)
        return;
    m_testbed.setLink(false);
    m_world.linkDown = true;
    disturbed();
    m_world.unsettleRunningUploads();
    m_world.restoreLinkAt = stepsFromNow(300 + pick(5000));
    m_journal.note(QStringLiteral("link down"));
}

void DeviceActions::restoreDue(bool all)
{
    auto due = [&](qint64& at) {
        const bool d = at >= 0 && (all || m_journal.steps() >= at);
        if (d)
            at = -1;
        return d;
    };
    if (due(m_world.restoreLinkAt)) {
        m_testbed.setLink(true);
        m_world.linkDown = false;
        disturbed();
        m_journal.note(QStringLiteral("link up"));
        m_world.listableSince = m_journal.now();
    }
    if (due(m_world.restoreAppAvahiAt)) {
        m_testbed.setAvahi(true, true);
        m_world.appAvahiDown = false;
        m_journal.note(QStringLiteral("app avahi-daemon started"));
        m_world.listableSince = m_journal.now();
    }
    if (due(m_world.restoreDeviceAvahiAt)) {
        m_testbed.setAvahi(false, true);
        m_world.deviceAvahiDown = false;
        m_journal.note(QStringLiteral("device avahi-daemon started"));
        m_world.listableSince = m_journal.now();
    }
    if (due(m_world.restoreEmulatorAt)) {
        stopEmulator();
        // The link has to be there for the emulator to take its address.
        startEmulator();
        disturbed();
        m_journal.note(QStringLiteral("device: started"));
        m_world.listableSince = m_journal.now();
    }
    if (due(m_world.restoreAnnounceAt) || (all && !m_world.announced)) {
        // With no emulator running, the next one announces itself.
        EmulatorProcess* emulator = m_testbed.emulator();
        if (!emulator || emulator->command(QStringLiteral("announce")))
            m_world.announced = true;
        m_journal.note(QStringLiteral("device: announced"));
        m_world.listableSince = m_journal.now();
    }
}

} // namespace chaos

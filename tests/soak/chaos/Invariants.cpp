#include "Invariants.h"

#include "AppUnderTest.h"
#include "EmulatorProcess.h"
#include "Journal.h"
#include "Testbed.h"
#include "World.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>

namespace chaos {

Invariants::Invariants(Journal& journal, World& world, Testbed& testbed, AppUnderTest& app)
    : m_journal(journal), m_world(world), m_testbed(testbed), m_app(app),
      m_touchOffAt(-kTouchGraceMs)
{
}

bool Invariants::unsettled() const
{
    return m_world.pingScenario != QLatin1String("alive") || !m_testbed.emulator() ||
           m_world.linkDown || m_journal.now() - m_world.lastDisturbance < kAftermathMs;
}

void Invariants::check()
{
    if (QApplication::activeModalWidget())
        return; // the dashboard is checked once the alert is answered
    readDeviceEvents();
    checkDashboard();
    checkPointer();
    checkUploads(false);
    if (m_testbed.emulatorEndedByItself())
        m_world.restoreEmulatorAt = m_journal.steps() + 1;
}

void Invariants::checkDashboard()
{
    const QString status = m_app.statusText();
    const bool switchOn = m_app.touchSwitch()->isChecked();
    QStringList wrong;
    auto expect = [&](bool ok, const char* what) {
        if (!ok)
            wrong << QLatin1String(what);
    };
    auto visible = [this](const char* name) {
        return m_app.visible(name);
    };
    if (!m_world.pairedHex) {
        expect(m_app.selectedAddress() == std::nullopt, "no address");
        expect(status == QLatin1String("*No Device Connected"), "status text");
        expect(visible("emptyStateImageView"), "empty state shown");
        expect(!visible("castButtonView") && !visible("hdmiToggleView") &&
                   !visible("fileUploadView") && !visible("hdmiMessageView"),
               "paired panels hidden");
        expect(!m_app.casting() && !switchOn, "no touchback");
    } else {
        expect(m_app.selectedAddress() == m_testbed.deviceAddress(), "the device's address");
        expect(status == QStringLiteral("Paired to ") + *m_world.pairedHex, "status text");
        expect(!visible("emptyStateImageView"), "empty state hidden");
        Mode shown = m_app.casting() ? Mode::Casting : switchOn ? Mode::Touch : Mode::Idle;
        if (shown != m_world.mode) {
            if (shown == Mode::Idle && unsettled()) {
                m_journal.note(
                    QStringLiteral("touchback ended after the device or network misbehaved"));
                m_world.mode = Mode::Idle;
            } else {
                wrong << QStringLiteral("mode %1 where the driver expects %2")
                             .arg(int(shown))
                             .arg(int(m_world.mode));
                m_world.mode = shown;
            }
        }
        switch (shown) {
        case Mode::Casting:
            expect(visible("castButtonView") && !visible("hdmiToggleView") &&
                       !visible("hdmiMessageView") && !switchOn,
                   "casting panels");
            break;
        case Mode::Touch:
            expect(visible("hdmiMessageView") && !visible("castButtonView") &&
                       !visible("fileUploadView"),
                   "touch switch panels");
            break;
        case Mode::Idle:
            expect(visible("castButtonView") && visible("hdmiToggleView") &&
                       visible("fileUploadView") && !visible("hdmiMessageView"),
                   "paired panels");
            break;
        }
    }
    if (!wrong.isEmpty())
        m_journal.violation(QStringLiteral("dashboard: ") + wrong.join(QStringLiteral(", ")));
}

void Invariants::checkPointer()
{
    const qint64 now = m_journal.now();
    const bool on = m_app.touchOn();
    if (m_wasTouchOn && !on)
        m_touchOffAt = now;
    m_wasTouchOn = on;
    const QList<RawPointerEvent> events = m_pointer.take();
    if (events.isEmpty() || on || now - m_touchOffAt < kTouchGraceMs)
        return;
    m_journal.violation(QStringLiteral("%1 pointer events with touchback off for %2 ms")
                            .arg(events.size())
                            .arg(now - m_touchOffAt));
}

void Invariants::alertOpened(const QString& text, const QString& informativeText)
{
    ++m_alertCounts[text];
    ++m_alertSerial;
    if (text == QLatin1String("Failure"))
        ++m_failureAlerts;
    if (m_world.expectedAlerts.contains(text))
        return;
    const bool heartbeatEnd =
        (text == QLatin1String("Network error") && unsettled()) ||
        (text == QLatin1String("Device busy") && m_journal.now() - m_world.lastBusy < kAftermathMs);
    const bool upload = text == QLatin1String("Failure") && !m_world.uploads.empty();
    if (!heartbeatEnd && !upload)
        m_journal.violation(
            QStringLiteral("unexpected alert \"%1\": %2").arg(text, informativeText));
}

void Invariants::uploadRowAdded(int key, const QString& fileName)
{
    const auto it = m_world.uploadByName.find(fileName);
    if (it == m_world.uploadByName.end()) {
        m_journal.violation(QStringLiteral("a progress row for a file nobody sent: ") + fileName);
        return;
    }
    Upload& u = m_world.uploads[it->second];
    if (u.rowSeen)
        m_journal.violation(QStringLiteral("a second progress row for ") + fileName);
    u.rowSeen = true;
    u.rowKey = key;
}

void Invariants::uploadRowRemoved(int key)
{
    for (Upload& u : m_world.uploads)
        if (u.rowKey == key && u.endedAt < 0)
            u.endedAt = m_journal.now();
}

void Invariants::readDeviceEvents()
{
    EmulatorProcess* emulator = m_testbed.emulator();
    if (!emulator)
        return;
    const QList<QJsonObject> events = emulator->events();
    for (const QJsonObject& e : events) {
        if (e.value(QStringLiteral("event")).toString() != QLatin1String("upload"))
            continue;
        const QString name = e.value(QStringLiteral("srcfilename")).toString();
        const QString stored = e.value(QStringLiteral("storedAs")).toString();
        if (!stored.isEmpty())
            QFile::remove(stored); // the sha256 is in the event; keep the disk free
        auto it = m_world.uploadByName.find(name);
        if (it == m_world.uploadByName.end()) {
            m_journal.violation(QStringLiteral("the device received an upload nobody sent: ") +
                                name);
            continue;
        }
        Upload& u = m_world.uploads[it->second];
        if (u.deviceStatus)
            m_journal.violation(QStringLiteral("the device received %1 twice").arg(name));
        u.deviceStatus = e.value(QStringLiteral("status")).toInt();
        u.deviceSha = e.value(QStringLiteral("sha256")).toString();
        if (*u.deviceStatus == 200 && u.deviceSha.toLatin1() != u.sha)
            m_journal.violation(QStringLiteral("%1 stored with sha256 %2, the file's is %3")
                                    .arg(name, u.deviceSha, QString::fromLatin1(u.sha)));
    }
    // Read once: kept, an hour of heartbeats would count against the app's memory.
    emulator->forgetEvents();
}

void Invariants::checkUploads(bool final)
{
    const qint64 now = m_journal.now();
    for (Upload& u : m_world.uploads) {
        if (m_world.linkDown || !m_testbed.emulator())
            u.unsettled = true;
        if (u.endedAt < 0) {
            // A row comes half a second after the drop; one that never came is checked below.
            if (!u.rowSeen && now - u.droppedAt > 5000)
                u.endedAt = now;
            if (u.endedAt < 0 && now - u.droppedAt > kUploadEndMs) {
                m_journal.violation(QStringLiteral("%1 has not ended after %2 s")
                                        .arg(u.name)
                                        .arg(kUploadEndMs / 1000));
                u.endedAt = now;
            }
            continue;
        }
        // Its outcome, once the device's record had time to arrive.
        if (u.checked || (!final && now - u.endedAt < 3000))
            continue;
        u.checked = true;
        if (!u.rowSeen && u.kind != Upload::Vanishing && !u.notTaken)
            m_journal.violation(QStringLiteral("%1 never showed a progress row").arg(u.name));
        if (u.unsettled || u.kind == Upload::Vanishing)
            continue; // any outcome but a wrong sha256 (checked as the record arrives)
        if (!u.deviceStatus)
            m_journal.violation(
                QStringLiteral("%1 ended, but the device has no record of it").arg(u.name));
        else if (*u.deviceStatus != u.statusAtDrop)
            m_journal.violation(QStringLiteral("%1: the device answered %2, it was set to %3")
                                    .arg(u.name)
                                    .arg(*u.deviceStatus)
                                    .arg(u.statusAtDrop));
    }
    // Each upload the device refused shows one "Failure"; at most one per upload that failed.
    int refused = 0, notSucceeded = 0;
    for (const Upload& u : m_world.uploads) {
        if (!u.checked)
            continue;
        if (!u.unsettled && u.kind != Upload::Vanishing && u.statusAtDrop != 200)
            ++refused;
        if (u.deviceStatus != 200)
            ++notSucceeded;
    }
    if (final && (m_failureAlerts < refused || m_failureAlerts > notSucceeded))
        m_journal.violation(
            QStringLiteral("%1 \"Failure\" alerts for %2 refused and %3 unsuccessful uploads")
                .arg(m_failureAlerts)
                .arg(refused)
                .arg(notSucceeded));
}

} // namespace chaos

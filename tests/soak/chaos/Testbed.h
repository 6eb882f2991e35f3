#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class EmulatorProcess;

namespace chaos {

class Journal;

// The namespaced network (tests/harness/netns-avahi, found through $PELLORA_NETNS_TOOL) and the
// device emulator on its device side: a separate process, so quitting it and cutting the link
// are real.
class Testbed {
public:
    explicit Testbed(Journal& journal);
    ~Testbed();

    bool insideHarness() const { return !harness().isEmpty(); }
    // Runs the harness with args; the event loop keeps running meanwhile, so alerts are answered.
    bool call(const QStringList& args, QString* out = nullptr);
    void lookUpAddresses();
    const QString& appAddress() const { return m_appAddress; }
    const QString& deviceAddress() const { return m_deviceAddress; }

    void setLink(bool up);
    void setAvahi(bool appSide, bool running);

    EmulatorProcess* emulator() const { return m_emulator.get(); }
    bool startEmulator(const QString& pingScenario, int uploadStatus, bool announced);
    // Stops it, reporting an emulator that had ended by itself or left a sanitizer report.
    void stopEmulator();
    // After a step: true (and reported) when the emulator ended by itself.
    bool emulatorEndedByItself();
    int emulatorCrashes() const { return m_emulatorCrashes; }

private:
    QString harness() const;

    Journal& m_journal;
    QString m_appAddress;
    QString m_deviceAddress;
    std::unique_ptr<EmulatorProcess> m_emulator;
    int m_emulatorCrashes = 0;
};

} // namespace chaos

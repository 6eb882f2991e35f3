#pragma once

#include "app/AppServices.h"
#include "app/Heartbeat.h"
#include "app/RememberedDisplay.h"
#include "app/SettingsPanel.h"
#include "control/TouchbackRequester.h"
#include "discovery/DeviceListPanel.h"
#include "netcheck/BackgroundCheck.h"
#include "netcheck/FirewallProbe.h"
#include "touchback/TouchReceiver.h"
#include "upload/FileIntake.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class DragDropView;
class QLabel;

namespace Ui {
class Dashboard;
}

// The main screen and the owner of the pairing with one display device. It keeps the pairing
// state, shows it through five state panels, the status text and the cast picture, and turns
// touchback on and off (cast button or touch switch) through its collaborators: the touchback
// request, the touch receiver and the heartbeat. Its upload side is the FileIntake. It makes
// them from the services as it loads; connectDashboard() (DashboardWiring.h) connects what they
// say, so make a working one with makeDashboard().
//
// Implementation: Dashboard.cpp (pairing and transitions),
// DashboardLook.cpp (the look, set once at load), DashboardTouchHints.cpp (touches that may not
// come in, and Check connection).
class Dashboard : public QWidget {
    Q_OBJECT
public:
    explicit Dashboard(AppServices services, QWidget* parent = nullptr);
    ~Dashboard() override;

    // Pairing state.
    bool isCastingInProgress() const { return m_isCastingInProgress; }
    bool isTouchBackEnabled() const { return m_isTouchBackEnabled; }
    bool isFileUploadEnabled() const { return m_isFileUploadEnabled; }
    std::optional<QString> selectedDeviceIPAddress() const { return m_selectedDeviceIPAddress; }
    std::optional<QString> selectedDeviceName() const { return m_selectedDeviceName; }
    std::optional<QString> selectedDeviceHex() const { return m_selectedDeviceHex; }

    // Controllers made on first use, then kept (nullptr before).
    DeviceListPanel* deviceListPanel() const { return m_deviceListPanel; }
    SettingsPanel* settingsPanel() const { return m_settingsPanel; }

    // The parts it made, for the wiring.
    TouchReceiver& touchReceiver() const { return *m_touchReceiver; }
    Heartbeat& heartbeat() const { return *m_heartbeat; }
    FileIntake& fileIntake() const { return *m_fileIntake; }
    DragDropView* fileUploadView() const;

    // Actions wired by the layout.
    void castButtonClicked();
    void hdmiTouchSwitchClicked();
    void connectButtonClicked() { showDevicesList(); }
    void devicesListIconClicked() { showDevicesList(); }
    void settingsIconClicked();
    void aboutButtonClicked();

    void showDevicesList();
    // The list, made at its first use (at load, when a display is remembered).
    DeviceListPanel* ensureDeviceListPanel();
    // The display remembered from an earlier run or this one, if any.
    std::optional<RememberedDisplay> rememberedDisplay() const { return m_remembered; }
    // "Forget this display": nothing is remembered any more.
    void forgetDisplay();
    void beginScreenCast();
    void stopScreenCast();
    void showScreenCastStoppedMessage();
    void requestTouchback(bool enabled, bool isHDMI);
    void initiateTouchBack();
    void startServerPing();
    void stopServerPing();

public slots:
    // Pairs with the device the user picked in the list, or ends the pairing.
    void pairWith(const QString& ip, const QString& hex, const QString& name);
    void unpair();

    // Touchback ended on the device's word (cast off, busy) or by failed pings: the cast stops,
    // and the paired panels show (the unpaired ones when nobody is paired any more).
    void showTouchbackEnded();

    // The touch receiver is receiving.
    void touchbackStarted() { m_isTouchBackEnabled = true; }
    // While touch is on (switch or cast) and touches cannot reach the desktop, the window says
    // why and what to do, once: in the switch's headline, or during a cast in a banner.
    void showTouchReach();

    // What the touch area says about touches that may not come in: the firewall's answer,
    // asked as touch turns on, and, while the heartbeat answers, touches that have not arrived.
    void showFirewallAnswer(const std::optional<FirewallState>& state);
    void noteHeartbeatAnswer();
    // Runs "Check connection" for the device list and shows what it found there.
    void runConnectionCheck();

    // The line under the touch switch about touches that may not come in (hidden when none).
    QLabel* touchHintLabel() const { return m_touchHintLabel; }
    static QString firewallHintText(const FirewallState& state);
    static QString noTouchesText();

signals:
    // The paired device's address and whether it takes uploads, after either may have changed.
    void pairingChanged(const std::optional<QString>& deviceAddress, bool fileUploadEnabled);
    // The upload button was pressed.
    void uploadFileRequested();

protected:
    // The upload side may keep the window open while uploads run (MainWindow asks its content).
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void loadParts();
    // Where the keyboard starts: "Connect a display" while unpaired, the device list's button
    // once paired.
    QWidget* firstControl() const;
    void setupView();
    void connectActions();
    void applyModelNameRule();
    void showCastPicture(bool active);
    void showPairedPanels();
    void showUnpairedPanels();
    // Follows touch turned on and off: which device's datagrams may act, and whether the window
    // says that touches cannot reach the desktop.
    void updateTouchWindow();
    void setupTouchHint();
    void followTouchForHints(bool touchOn);
    void showTouchHint();
    // Pairs with the remembered display once, the first time it is listed in this run.
    void pairWithRememberedWhenListed();
    void rememberPairing(const QString& ip, const QString& hex, const QString& name);

    std::unique_ptr<Ui::Dashboard> ui;
    AppServices m_services;

    bool m_isCastingInProgress = false;
    bool m_isTouchBackEnabled = false;
    bool m_isFileUploadEnabled = false;
    std::optional<QString> m_selectedDeviceIPAddress;
    std::optional<QString> m_selectedDeviceName;
    std::optional<QString> m_selectedDeviceHex;
    // The address the current enable request went to; absent after a disable.
    std::optional<QString> m_touchEnabledFor;

    std::unique_ptr<TouchbackRequester> m_touchbackRequester;
    std::unique_ptr<TouchReceiver> m_touchReceiver;
    std::unique_ptr<Heartbeat> m_heartbeat;
    std::unique_ptr<FileIntake> m_fileIntake;
    QPointer<DeviceListPanel> m_deviceListPanel;
    QPointer<SettingsPanel> m_settingsPanel;
    std::optional<RememberedDisplay> m_remembered;
    // Until the remembered display is paired with, or the user picks or forgets.
    bool m_rememberedPairPending = false;
    bool m_pairingWithRemembered = false;
    // The touch-reach reason last said to the screen reader, so that it is said once.
    QString m_spokenReach;

    QLabel* m_touchHintLabel = nullptr;
    bool m_hintTouchOn = false;
    // Which touch-on the firewall's answer belongs to: an answer for an earlier one is stale.
    quint64 m_touchOnCount = 0;
    std::optional<FirewallState> m_firewallBlocks;
    bool m_noTouchesYet = false;
    quint64 m_datagramsAtTouchOn = 0;
    QElapsedTimer m_touchOnSince;
    // Last: its end waits for checks still running, before the rest goes.
    BackgroundCheck m_checks;
};

#pragma once

#include "app/Heartbeat.h"
#include "app/MainWindow.h"
#include "app/SettingsPanel.h"
#include "app/Storyboard.h"
#include "control/TouchbackRequester.h"
#include "discovery/DeviceListPanel.h"
#include "touchback/TouchReceiver.h"
#include "upload/DragDropViewDelegate.h"
#include "upload/FileIntake.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class Dashboard;
}

// The main screen and the owner of the pairing with one display device. It keeps the pairing
// state, shows it through five state panels, the status text and the cast picture, and turns
// touchback on and off (cast button or touch switch) through its collaborators: the touchback
// request, the touch receiver and the heartbeat. Its upload side is the FileIntake.
//
// Implementation: Dashboard.cpp (pairing and transitions),
// DashboardLook.cpp (the look, set once at load).
class Dashboard : public QWidget,
                  public DragDropViewDelegate,
                  public TouchReceiverHost,
                  public HeartbeatHost,
                  public FileIntakeHost,
                  public WindowCloseGuard {
    Q_OBJECT
public:
    explicit Dashboard(Storyboard storyboard, QWidget* parent = nullptr);
    ~Dashboard() override;

    // Pairing state.
    bool isCastingInProgress() const { return m_isCastingInProgress; }
    bool isTouchBackEnabled() const { return m_isTouchBackEnabled; }
    bool isFileUploadEnabled() const override { return m_isFileUploadEnabled; }
    std::optional<QString> selectedDeviceIPAddress() const override
    {
        return m_selectedDeviceIPAddress;
    }
    std::optional<QString> selectedDeviceName() const { return m_selectedDeviceName; }
    std::optional<QString> selectedDeviceHex() const { return m_selectedDeviceHex; }

    // Controllers made on first use, then kept (nullptr before).
    DeviceListPanel* deviceListPanel() const { return m_deviceListPanel; }
    SettingsPanel* settingsPanel() const { return m_settingsPanel; }

    // Actions wired by the layout.
    void castButtonClicked();
    void hdmiTouchSwitchClicked();
    void connectButtonClicked() { showDevicesList(); }
    void devicesListIconClicked() { showDevicesList(); }
    void settingsIconClicked();
    void uploadFileAction();

    void showDevicesList();
    void beginScreenCast();
    void stopScreenCast();
    void showScreenCastStoppedMessage();
    void requestTouchback(bool enabled, bool isHDMI);
    void initiateTouchBack();
    void startServerPing();
    void stopServerPing();

    // Pairs with the device the user picked in the list, or ends the pairing.
    void pairWith(const QString& ip, const QString& hex, const QString& name);
    void unpair();

    // HeartbeatHost: the heartbeat's reaction to "cast off", "busy" and repeated failures.
    void cleanUIAfterCastingOff() override;

    // TouchReceiverHost
    void touchBackDidStart() override { m_isTouchBackEnabled = true; }
    void touchReachDidChange() override { showTouchReach(); }

    // FileIntakeHost
    DragDropView* fileUploadView() const override;
    QLabel* uploadArrowImage() const override;
    QWidget* window() const override { return QWidget::window(); }

    // WindowCloseGuard: running uploads are the upload side's to ask about.
    bool windowShouldClose() override { return m_fileIntake->windowShouldClose(); }

    // DragDropViewDelegate: the drop area reports here; the upload side does the work.
    void uploadFileURL(const QUrl& url) override;
    void draggingInProgress() override;
    void draggingBegin() override;
    void draggingFinished() override;

private:
    void viewDidLoad();
    void setupView();
    void connectActions();
    void applyModelNameRule();
    void showCastPicture(bool active);
    void showPairedPanels();
    void showUnpairedPanels();
    // Follows touch turned on and off: which device's datagrams may act, and whether the window
    // says that touches cannot reach the desktop.
    void updateTouchWindow();
    // While touch is on (switch or cast) and touches cannot reach the desktop, the window says
    // why and what to do.
    void showTouchReach();

    std::unique_ptr<Ui::Dashboard> ui;
    Storyboard m_storyboard;

    bool m_isCastingInProgress = false;
    bool m_isTouchBackEnabled = false;
    bool m_isFileUploadEnabled = false;
    std::optional<QString> m_selectedDeviceIPAddress;
    std::optional<QString> m_selectedDeviceName;
    std::optional<QString> m_selectedDeviceHex;
    // The address the current enable request went to; absent after a disable.
    std::optional<QString> m_touchEnabledFor;

    std::unique_ptr<TouchbackRequester> m_hdmiTouchback;
    std::unique_ptr<TouchReceiver> m_touchReceiver;
    std::unique_ptr<Heartbeat> m_heartbeat;
    std::unique_ptr<FileIntake> m_fileIntake;
    QPointer<DeviceListPanel> m_deviceListPanel;
    QPointer<SettingsPanel> m_settingsPanel;
};

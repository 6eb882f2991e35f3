#pragma once

#include "DevicesListViewController.h"
#include "DevicesListViewControllerDelegate.h"
#include "DragDropViewDelegate.h"
#include "FileIntake.h"
#include "Heartbeat.h"
#include "MainWindow.h"
#include "PelloraSettingsViewController.h"
#include "Storyboard.h"
#include "TouchReceiver.h"
#include "TouchbackRequester.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class DashboardViewController;
}

// The main screen and the owner of the pairing with one display device. It keeps the pairing
// state, shows it through five state panels, the status text and the cast picture, and turns
// touchback on and off (cast button or touch switch) through its collaborators: the touchback
// request, the touch receiver and the heartbeat. Its upload side is the FileIntake.
//
// Implementation: DashboardViewController.cpp (pairing and transitions),
// DashboardSetupView.cpp (the look, set once at load).
class DashboardViewController : public QWidget,
                                public DevicesListViewControllerDelegate,
                                public DragDropViewDelegate,
                                public TouchReceiverHost,
                                public HeartbeatHost,
                                public FileIntakeHost,
                                public WindowCloseGuard {
    Q_OBJECT
public:
    explicit DashboardViewController(Storyboard storyboard, QWidget* parent = nullptr);
    ~DashboardViewController() override;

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
    DevicesListViewController* devicesListController() const { return m_devicesListController; }
    PelloraSettingsViewController* settingsController() const { return m_settingsController; }

    // Actions wired by the layout.
    void castButtonClicked();
    void wirelessTouchSwitchToggled();
    void connectButtonClicked() { showDevicesList(); }
    void devicesListIconClicked() { showDevicesList(); }
    void settingsIconClicked();
    void uploadFileAction();

    void showDevicesList();
    void beginScreenCast();
    void stopScreenCast();
    void showScreenCastStoppedMessage();
    void initiateHDMITouchbackEnabled(bool enabled, bool isHDMI);
    void initiateTouchBack();
    void startServerPing();
    void stopServerPing();

    // DevicesListViewControllerDelegate
    void didPickCastingDeviceWithIP(const QString& ip, const QString& hex,
                                    const QString& name) override;
    void deviceDisconnecetd() override;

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
    void draggingInprogress() override;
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

    std::unique_ptr<Ui::DashboardViewController> ui;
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
    QPointer<DevicesListViewController> m_devicesListController;
    QPointer<PelloraSettingsViewController> m_settingsController;
};

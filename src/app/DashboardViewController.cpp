// The dashboard's pairing state and its transitions: pick, disconnect, cast, touch switch and
// the heartbeat's clean-up, plus the two popovers. The look is set in DashboardSetupView.cpp.
#include "DashboardViewController.h"

#include "AlertPresenter.h"
#include "DevicesListViewController.h"
#include "Diagnostics.h"
#include "PelloraSettingsViewController.h"
#include "Popover.h"
#include "ui_DashboardViewController.h"

namespace {
const QString kCastingInactive = QStringLiteral("castingInactive");
const QString kCastingActive = QStringLiteral("castingActive");
const QString kNoDeviceConnected = QStringLiteral("*No Device Connected");
// The model whose devices take no uploads; matched case-sensitively, anywhere in the name.
const QString kNoUploadModel = QStringLiteral("Kavlo-Edge");

// The mirroring itself is the user's own screen-casting app (or a cable); these only say how.
const Alert kTouchbackEnabledAlert{
    QStringLiteral("Touchback is enabled now."),
    QStringLiteral("To mirror the screen, start mirroring to the display with the screen-casting "
                   "app you use. Or show this screen on the display over an HDMI cable and turn "
                   "on HDMI touch instead.\n\nNOTE: Make sure the screen calibration is done and "
                   "this computer and the display are on the same network.")};
const Alert kTouchbackDisabledAlert{
    QStringLiteral("Touchback is disabled now."),
    QStringLiteral("If screen mirroring is ON and you don't need it anymore, stop it in the "
                   "screen-casting app you started it with.")};
} // namespace

DashboardViewController::DashboardViewController(Storyboard storyboard, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::DashboardViewController>()),
      m_storyboard(std::move(storyboard))
{
    ui->setupUi(this);
    connectActions();
    viewDidLoad();
}

DashboardViewController::~DashboardViewController() = default;

void DashboardViewController::viewDidLoad()
{
    m_isCastingInProgress = false;
    m_isTouchBackEnabled = false;

    const AppServices& services = m_storyboard.services();
    m_hdmiTouchback = services.makeTouchbackRequester();
    m_touchReceiver = services.makeTouchReceiver(*this);
    // A new heartbeat starts with its failure count at 0.
    m_heartbeat = services.makeHeartbeat(*this);

    setupView();

    // The upload side fills its extension lists as it is made.
    m_fileIntake = services.makeFileIntake(*this);
}

void DashboardViewController::connectActions()
{
    connect(ui->castButton, &QAbstractButton::clicked, this,
            &DashboardViewController::castButtonClicked);
    // clicked() only: the switch set from code must not run the handler.
    connect(ui->wirelessTouchSwitch, &QAbstractButton::clicked, this,
            &DashboardViewController::wirelessTouchSwitchToggled);
    connect(ui->connectButton, &QAbstractButton::clicked, this,
            &DashboardViewController::connectButtonClicked);
    connect(ui->devicesListIcon, &QAbstractButton::clicked, this,
            &DashboardViewController::devicesListIconClicked);
    connect(ui->settingsIcon, &QAbstractButton::clicked, this,
            &DashboardViewController::settingsIconClicked);
    connect(ui->fileUploadButton, &QAbstractButton::clicked, this,
            &DashboardViewController::uploadFileAction);
}

// --- Popovers ------------------------------------------------------------------------------

void DashboardViewController::showDevicesList()
{
    if (!m_devicesListController) {
        m_devicesListController =
            m_storyboard.instantiate<DevicesListViewController>(Storyboard::kDevicesList, this);
        if (!m_devicesListController)
            return;
    }
    m_devicesListController->setDelegate(this);
    // Anchored at the list icon, also when the connect button opened it.
    Popover::present(m_devicesListController, ui->devicesListIcon->rect(), ui->devicesListIcon,
                     Qt::TopEdge);
}

void DashboardViewController::settingsIconClicked()
{
    if (!m_settingsController) {
        m_settingsController =
            m_storyboard.instantiate<PelloraSettingsViewController>(Storyboard::kSettings, this);
        if (!m_settingsController)
            return;
    }
    Popover::present(m_settingsController, ui->settingsIcon->rect(), ui->settingsIcon, Qt::TopEdge);
}

// --- Casting and the touch switch ------------------------------------------------------------

void DashboardViewController::castButtonClicked()
{
    beginScreenCast();
}

void DashboardViewController::beginScreenCast()
{
    if (!m_isCastingInProgress && m_selectedDeviceIPAddress) {
        AlertPresenter::current().show(kTouchbackEnabledAlert);
        // Before the enable: the receiver opens only while a cast runs or the switch is on.
        m_isCastingInProgress = true;
        initiateHDMITouchbackEnabled(true, false);
        startServerPing();
        ui->hdmiToggleView->hide();
        showCastPicture(true);
        return;
    }
    ui->hdmiToggleView->show();
    initiateHDMITouchbackEnabled(false, false);
    stopScreenCast();
    showScreenCastStoppedMessage();
}

void DashboardViewController::stopScreenCast()
{
    stopServerPing();
    m_touchReceiver->closeSocket();
    m_isCastingInProgress = false;
    updateTouchWindow();
    showCastPicture(false);
}

void DashboardViewController::showCastPicture(bool active)
{
    ui->castButtonView->setContents(active ? kCastingActive : kCastingInactive);
    // The button's checked state says the same to the keyboard and to screen readers. A click
    // flips it before the handler runs; this puts it back to what the handler decided.
    ui->castButton->setChecked(active);
}

void DashboardViewController::showScreenCastStoppedMessage()
{
    AlertPresenter::current().show(kTouchbackDisabledAlert);
}

void DashboardViewController::initiateHDMITouchbackEnabled(bool enabled, bool isHDMI)
{
    if (enabled)
        initiateTouchBack();
    // Disabling leaves the receiver open (only stopScreenCast closes it), but it then acts on
    // nothing. Set before the request, so the device's first touches are not dropped.
    m_touchEnabledFor = enabled ? m_selectedDeviceIPAddress : std::nullopt;
    updateTouchWindow();
    m_hdmiTouchback->enableHDMITouchbackWithEnable(enabled, isHDMI, m_selectedDeviceIPAddress);
}

void DashboardViewController::initiateTouchBack()
{
    if (!ui->wirelessTouchSwitch->isChecked() && !m_isCastingInProgress)
        return;
    m_touchReceiver->start();
}

// Touches act only while the switch is on or a cast runs, and only from the device that the
// current enable went to while it is still the one paired: a device picked since was never
// asked for touches.
void DashboardViewController::updateTouchWindow()
{
    const bool on = ui->wirelessTouchSwitch->isChecked() || m_isCastingInProgress;
    const bool stillPaired = m_touchEnabledFor && m_touchEnabledFor == m_selectedDeviceIPAddress;
    m_touchReceiver->setTouchWindow(on && stillPaired ? m_touchEnabledFor : std::nullopt);
    showTouchReach();
}

void DashboardViewController::showTouchReach()
{
    const bool touchOn = ui->wirelessTouchSwitch->isChecked() || m_isCastingInProgress;
    const TouchReach reach = m_touchReceiver ? m_touchReceiver->reach() : TouchReach::yes();
    ui->touchReachLabel->setText(reach.reason);
    ui->touchReachLabel->setVisible(touchOn && !reach.reachable);
}

void DashboardViewController::startServerPing()
{
    m_heartbeat->startServerPing();
}

void DashboardViewController::stopServerPing()
{
    m_heartbeat->stopServerPing();
}

void DashboardViewController::wirelessTouchSwitchToggled()
{
    if (ui->wirelessTouchSwitch->isChecked()) {
        initiateHDMITouchbackEnabled(true, true);
        startServerPing();
        ui->fileUploadView->hide();
        ui->castButtonView->hide();
        ui->emptyStateImageView->hide();
        ui->hdmiMessageView->show();
        return;
    }
    initiateHDMITouchbackEnabled(false, true);
    stopServerPing();
    applyModelNameRule();
    ui->fileUploadView->show();
    ui->castButtonView->show();
    ui->emptyStateImageView->hide();
    ui->hdmiMessageView->hide();
}

// --- Pairing ------------------------------------------------------------------------------

void DashboardViewController::applyModelNameRule()
{
    m_isFileUploadEnabled =
        !m_selectedDeviceName || !m_selectedDeviceName->contains(kNoUploadModel, Qt::CaseSensitive);
}

void DashboardViewController::didPickCastingDeviceWithIP(const QString& ip, const QString& hex,
                                                         const QString& name)
{
    m_selectedDeviceIPAddress = ip;
    m_selectedDeviceName = name;
    m_selectedDeviceHex = hex;
    updateTouchWindow();
    // The identifier, not the name or address: it is what the device list shows too.
    ui->deviceStatusLabel->setText(QStringLiteral("Paired to %1").arg(hex));
    applyModelNameRule();
    ui->fileUploadView->show();
    ui->hdmiToggleView->show();
    ui->castButtonView->show();
    ui->emptyStateImageView->hide();
}

void DashboardViewController::deviceDisconnecetd()
{
    if (m_isCastingInProgress) {
        stopScreenCast();
        showScreenCastStoppedMessage();
    }
    // Also ends a heartbeat that the touch switch started.
    stopServerPing();
    // Still addressed to the device being left: the address is cleared only below.
    initiateHDMITouchbackEnabled(false, false);
    m_isCastingInProgress = false;
    m_selectedDeviceIPAddress.reset();
    updateTouchWindow();

    ui->deviceStatusLabel->setText(kNoDeviceConnected);
    showUnpairedPanels();
}

void DashboardViewController::cleanUIAfterCastingOff()
{
    stopScreenCast();
    // A heartbeat answer can arrive after a disconnect; with nobody paired, the unpaired
    // panels stay, so no control offers to talk to a device that is gone.
    if (m_selectedDeviceIPAddress)
        showPairedPanels();
    else
        showUnpairedPanels();
}

void DashboardViewController::showPairedPanels()
{
    ui->hdmiToggleView->show();
    ui->fileUploadView->show();
    ui->castButtonView->show();
    ui->emptyStateImageView->hide();
    ui->hdmiMessageView->hide();
    ui->wirelessTouchSwitch->setChecked(false);
    updateTouchWindow();
}

void DashboardViewController::showUnpairedPanels()
{
    ui->hdmiToggleView->hide();
    ui->hdmiMessageView->hide();
    ui->wirelessTouchSwitch->setChecked(false);
    updateTouchWindow();
    ui->fileUploadView->hide();
    ui->castButtonView->hide();
    ui->emptyStateImageView->show();
}

// --- Upload side ----------------------------------------------------------------------------

void DashboardViewController::uploadFileAction()
{
    m_fileIntake->uploadFileAction();
}
void DashboardViewController::uploadFileURL(const QUrl& url)
{
    m_fileIntake->uploadFileURL(url);
}
void DashboardViewController::draggingInprogress()
{
    m_fileIntake->draggingInprogress();
}
void DashboardViewController::draggingBegin()
{
    m_fileIntake->draggingBegin();
}
void DashboardViewController::draggingFinished()
{
    m_fileIntake->draggingFinished();
}

DragDropView* DashboardViewController::fileUploadView() const
{
    return ui->fileUploadView;
}
QLabel* DashboardViewController::uploadArrowImage() const
{
    return ui->uploadArrowImage;
}

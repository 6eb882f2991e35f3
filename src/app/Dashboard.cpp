// The dashboard's pairing state and its transitions: pick, disconnect, cast, touch switch and
// the end of touchback that the heartbeat reports, plus the two popovers. The look is set in
// DashboardLook.cpp.
#include "app/Dashboard.h"

#include "app/SettingsPanel.h"
#include "base/Diagnostics.h"
#include "discovery/DeviceListPanel.h"
#include "toolkit/Accessibility.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/Popover.h"
#include "ui_Dashboard.h"

#include <QCloseEvent>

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

Dashboard::Dashboard(AppServices services, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Dashboard>()), m_services(std::move(services))
{
    ui->setupUi(this);
    connectActions();
    loadParts();
}

Dashboard::~Dashboard() = default;

void Dashboard::loadParts()
{
    m_isCastingInProgress = false;
    m_isTouchBackEnabled = false;

    m_touchbackRequester = m_services.makeTouchbackRequester();
    m_touchReceiver = m_services.makeTouchReceiver();
    // A new heartbeat starts with its failure count at 0.
    m_heartbeat = m_services.makeHeartbeat();

    setupView();

    // The upload side fills its extension lists as it is made.
    m_fileIntake = m_services.makeFileIntake(ui->fileUploadView, ui->uploadArrowImage);
}

void Dashboard::connectActions()
{
    connect(ui->castButton, &QAbstractButton::clicked, this, &Dashboard::castButtonClicked);
    // clicked() only: the switch set from code must not run the handler.
    connect(ui->hdmiTouchSwitch, &QAbstractButton::clicked, this,
            &Dashboard::hdmiTouchSwitchClicked);
    connect(ui->connectButton, &QAbstractButton::clicked, this, &Dashboard::connectButtonClicked);
    connect(ui->devicesListIcon, &QAbstractButton::clicked, this,
            &Dashboard::devicesListIconClicked);
    connect(ui->settingsIcon, &QAbstractButton::clicked, this, &Dashboard::settingsIconClicked);
    connect(ui->fileUploadButton, &QAbstractButton::clicked, this, &Dashboard::uploadFileRequested);
}

// --- Popovers ------------------------------------------------------------------------------

void Dashboard::showDevicesList()
{
    if (!m_deviceListPanel) {
        m_deviceListPanel = new DeviceListPanel(m_services.makeServiceBrowser(), this);
        connect(m_deviceListPanel, &DeviceListPanel::devicePicked, this, &Dashboard::pairWith);
        connect(m_deviceListPanel, &DeviceListPanel::deviceDisconnected, this, &Dashboard::unpair);
    }
    // Anchored at the list icon, also when the connect button opened it.
    Popover::present(m_deviceListPanel, ui->devicesListIcon->rect(), ui->devicesListIcon,
                     Qt::TopEdge);
}

void Dashboard::settingsIconClicked()
{
    if (!m_settingsPanel)
        m_settingsPanel = new SettingsPanel(m_services.touchScreens, this);
    Popover::present(m_settingsPanel, ui->settingsIcon->rect(), ui->settingsIcon, Qt::TopEdge);
}

// --- Casting and the touch switch ------------------------------------------------------------

void Dashboard::castButtonClicked()
{
    beginScreenCast();
}

void Dashboard::beginScreenCast()
{
    if (!m_isCastingInProgress && m_selectedDeviceIPAddress) {
        AlertPresenter::current().show(kTouchbackEnabledAlert);
        // Before the enable: the receiver opens only while a cast runs or the switch is on.
        m_isCastingInProgress = true;
        requestTouchback(true, false);
        startServerPing();
        ui->hdmiToggleView->hide();
        showCastPicture(true);
        return;
    }
    ui->hdmiToggleView->show();
    requestTouchback(false, false);
    stopScreenCast();
    showScreenCastStoppedMessage();
}

void Dashboard::stopScreenCast()
{
    stopServerPing();
    m_touchReceiver->closeSocket();
    m_isCastingInProgress = false;
    updateTouchWindow();
    showCastPicture(false);
}

void Dashboard::showCastPicture(bool active)
{
    ui->castButtonView->setContents(active ? kCastingActive : kCastingInactive);
    // The button's checked state says the same to the keyboard and to screen readers. A click
    // flips it before the handler runs; this puts it back to what the handler decided.
    ui->castButton->setChecked(active);
}

void Dashboard::showScreenCastStoppedMessage()
{
    AlertPresenter::current().show(kTouchbackDisabledAlert);
}

void Dashboard::requestTouchback(bool enabled, bool isHDMI)
{
    if (enabled)
        initiateTouchBack();
    // Disabling leaves the receiver open (only stopScreenCast closes it), but it then acts on
    // nothing. Set before the request, so the device's first touches are not dropped.
    m_touchEnabledFor = enabled ? m_selectedDeviceIPAddress : std::nullopt;
    updateTouchWindow();
    m_touchbackRequester->requestTouchback(enabled, isHDMI, m_selectedDeviceIPAddress);
}

void Dashboard::initiateTouchBack()
{
    if (!ui->hdmiTouchSwitch->isChecked() && !m_isCastingInProgress)
        return;
    m_touchReceiver->start();
}

// Touches act only while the switch is on or a cast runs, and only from the device that the
// current enable went to while it is still the one paired: a device picked since was never
// asked for touches.
void Dashboard::updateTouchWindow()
{
    const bool on = ui->hdmiTouchSwitch->isChecked() || m_isCastingInProgress;
    const bool stillPaired = m_touchEnabledFor && m_touchEnabledFor == m_selectedDeviceIPAddress;
    m_touchReceiver->setTouchWindow(on && stillPaired ? m_touchEnabledFor : std::nullopt);
    showTouchReach();
}

void Dashboard::showTouchReach()
{
    const bool touchOn = ui->hdmiTouchSwitch->isChecked() || m_isCastingInProgress;
    const TouchReach reach = m_touchReceiver ? m_touchReceiver->reach() : TouchReach::yes();
    const bool show = touchOn && !reach.reachable;
    // Said once as it appears or changes, not on every touch-window update.
    const bool news =
        show && (ui->touchReachLabel->isHidden() || ui->touchReachLabel->text() != reach.reason);
    ui->touchReachLabel->setText(reach.reason);
    ui->touchReachLabel->setVisible(show);
    if (news)
        Accessibility::announce(this, reach.reason);
}

void Dashboard::startServerPing()
{
    m_heartbeat->startServerPing();
}

void Dashboard::stopServerPing()
{
    m_heartbeat->stopServerPing();
}

void Dashboard::hdmiTouchSwitchClicked()
{
    if (ui->hdmiTouchSwitch->isChecked()) {
        requestTouchback(true, true);
        startServerPing();
        ui->fileUploadView->hide();
        ui->castButtonView->hide();
        ui->emptyStateImageView->hide();
        ui->hdmiMessageView->show();
        Accessibility::announce(this, ui->deviceHDMIMainLabel->text());
        return;
    }
    requestTouchback(false, true);
    stopServerPing();
    applyModelNameRule();
    ui->fileUploadView->show();
    ui->castButtonView->show();
    ui->emptyStateImageView->hide();
    ui->hdmiMessageView->hide();
}

// --- Pairing ------------------------------------------------------------------------------

void Dashboard::applyModelNameRule()
{
    m_isFileUploadEnabled =
        !m_selectedDeviceName || !m_selectedDeviceName->contains(kNoUploadModel, Qt::CaseSensitive);
    emit pairingChanged(m_selectedDeviceIPAddress, m_isFileUploadEnabled);
}

void Dashboard::pairWith(const QString& ip, const QString& hex, const QString& name)
{
    m_selectedDeviceIPAddress = ip;
    m_selectedDeviceName = name;
    m_selectedDeviceHex = hex;
    updateTouchWindow();
    // The identifier, not the name or address: it is what the device list shows too.
    ui->deviceStatusLabel->setText(QStringLiteral("Paired to %1").arg(hex));
    Accessibility::announce(this, ui->deviceStatusLabel->text());
    applyModelNameRule();
    ui->fileUploadView->show();
    ui->hdmiToggleView->show();
    ui->castButtonView->show();
    ui->emptyStateImageView->hide();
}

void Dashboard::unpair()
{
    if (m_isCastingInProgress) {
        stopScreenCast();
        showScreenCastStoppedMessage();
    }
    // Also ends a heartbeat that the touch switch started.
    stopServerPing();
    // Still addressed to the device being left: the address is cleared only below.
    requestTouchback(false, false);
    m_isCastingInProgress = false;
    m_selectedDeviceIPAddress.reset();
    emit pairingChanged(m_selectedDeviceIPAddress, m_isFileUploadEnabled);
    updateTouchWindow();

    ui->deviceStatusLabel->setText(kNoDeviceConnected);
    showUnpairedPanels();
}

void Dashboard::showTouchbackEnded()
{
    stopScreenCast();
    // A heartbeat answer can arrive after a disconnect; with nobody paired, the unpaired
    // panels stay, so no control offers to talk to a device that is gone.
    if (m_selectedDeviceIPAddress)
        showPairedPanels();
    else
        showUnpairedPanels();
}

void Dashboard::showPairedPanels()
{
    ui->hdmiToggleView->show();
    ui->fileUploadView->show();
    ui->castButtonView->show();
    ui->emptyStateImageView->hide();
    ui->hdmiMessageView->hide();
    ui->hdmiTouchSwitch->setChecked(false);
    updateTouchWindow();
}

void Dashboard::showUnpairedPanels()
{
    ui->hdmiToggleView->hide();
    ui->hdmiMessageView->hide();
    ui->hdmiTouchSwitch->setChecked(false);
    updateTouchWindow();
    ui->fileUploadView->hide();
    ui->castButtonView->hide();
    ui->emptyStateImageView->show();
}

// --- Keyboard -------------------------------------------------------------------------------

QWidget* Dashboard::firstControl() const
{
    return ui->connectButton->isVisibleTo(this) ? static_cast<QWidget*>(ui->connectButton)
                                                : ui->devicesListIcon;
}

// The window gives its first focus to its content: a control takes it, never the dashboard
// itself, which a screen reader would say as a bare "Dashboard". Handed on as the window is
// shown, before it is active, so the dashboard never has the focus at all; and on the focus
// should it get it later.
void Dashboard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (QWidget* focus = window()->focusWidget(); !focus || focus == this)
        firstControl()->setFocus(Qt::OtherFocusReason);
}

void Dashboard::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    firstControl()->setFocus(event->reason());
}

// --- Upload side ----------------------------------------------------------------------------

DragDropView* Dashboard::fileUploadView() const
{
    return ui->fileUploadView;
}

void Dashboard::closeEvent(QCloseEvent* event)
{
    if (!m_fileIntake->windowShouldClose())
        event->ignore();
}

// The dashboard's pairing state and its transitions: pick, disconnect, cast, touch switch and
// the end of touchback that the heartbeat reports, plus the two popovers. The look is set in
// DashboardLook.cpp.
#include "app/Dashboard.h"

#include "app/AboutDialog.h"
#include "app/SettingsPanel.h"
#include "base/Diagnostics.h"
#include "discovery/ConnectionCheckView.h"
#include "discovery/DeviceListPanel.h"
#include "toolkit/Accessibility.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/Popover.h"
#include "ui_Dashboard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>

namespace {
const QString kCastingInactive = QStringLiteral("castingInactive");
const QString kCastingActive = QStringLiteral("castingActive");
//: The dashboard's status while no display is paired; the asterisk is part of the look.
const char* const kNoDeviceConnected = QT_TRANSLATE_NOOP("Dashboard", "*No Device Connected");
// The model whose devices take no uploads; matched case-sensitively, anywhere in the name.
const QString kNoUploadModel = QStringLiteral("Kavlo-Edge");

// The mirroring itself is the user's own screen-casting app (or a cable); these only say how.
Alert touchbackEnabledAlert()
{
    return {QCoreApplication::translate("Dashboard", "Touchback is enabled now."),
            QCoreApplication::translate(
                "Dashboard",
                "To mirror the screen, start mirroring to the display with the screen-casting "
                "app you use. Or show this screen on the display over an HDMI cable and turn "
                "on HDMI touch instead.\n\nNOTE: Make sure the screen calibration is done and "
                "this computer and the display are on the same network.")};
}
Alert touchbackDisabledAlert()
{
    return {QCoreApplication::translate("Dashboard", "Touchback is disabled now."),
            QCoreApplication::translate(
                "Dashboard",
                "If screen mirroring is ON and you don't need it anymore, stop it in the "
                "screen-casting app you started it with.")};
}
} // namespace

Dashboard::Dashboard(AppServices services, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Dashboard>()), m_services(std::move(services))
{
    ui->setupUi(this);
    setupTouchHint();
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

    if (m_services.remembersDisplay)
        m_remembered = RememberedDisplay::load();
    if (m_remembered) {
        // Discovery runs from now on, so the display is paired with as soon as it is listed.
        m_rememberedPairPending = true;
        DeviceListPanel* list = ensureDeviceListPanel();
        qCInfo(lcApp).noquote() << QStringLiteral("Looking for the display used last: %1 (%2)")
                                       .arg(m_remembered->name, m_remembered->identifier);
        if (m_remembered->address) {
            if (const auto problem = list->addDeviceByAddress(*m_remembered->address))
                qCInfo(lcApp).noquote() << *problem;
        }
        pairWithRememberedWhenListed();
    }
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
    connect(ui->aboutButton, &QAbstractButton::clicked, this, &Dashboard::aboutButtonClicked);
}

// --- Popovers ------------------------------------------------------------------------------

DeviceListPanel* Dashboard::ensureDeviceListPanel()
{
    if (!m_deviceListPanel) {
        m_deviceListPanel = new DeviceListPanel(m_services.makeServiceBrowser(), this);
        // Made before the list is first opened (a display is remembered), it must not show on
        // the dashboard itself; the popover shows it.
        m_deviceListPanel->hide();
        connect(m_deviceListPanel, &DeviceListPanel::devicePicked, this, &Dashboard::pairWith);
        connect(m_deviceListPanel, &DeviceListPanel::deviceDisconnected, this, &Dashboard::unpair);
        connect(m_deviceListPanel->connectionCheckView(), &ConnectionCheckView::checkRequested,
                this, &Dashboard::runConnectionCheck);
        connect(m_deviceListPanel, &DeviceListPanel::forgetRequested, this,
                &Dashboard::forgetDisplay);
        connect(m_deviceListPanel, &DeviceListPanel::devicesChanged, this,
                &Dashboard::pairWithRememberedWhenListed);
        if (m_remembered)
            m_deviceListPanel->setRememberedDevice(m_remembered->identifier);
    }
    return m_deviceListPanel;
}

void Dashboard::showDevicesList()
{
    // Anchored at the list icon, also when the connect button opened it.
    Popover::present(ensureDeviceListPanel(), ui->devicesListIcon->rect(), ui->devicesListIcon,
                     Qt::TopEdge);
}

void Dashboard::aboutButtonClicked()
{
    AboutDialog about(window());
    about.exec();
}

// --- Remembering the display ----------------------------------------------------------------

void Dashboard::pairWithRememberedWhenListed()
{
    if (!m_rememberedPairPending || !m_remembered || m_selectedDeviceIPAddress ||
        !m_deviceListPanel)
        return;
    m_pairingWithRemembered = true;
    if (m_deviceListPanel->pickDevice(m_remembered->identifier))
        m_rememberedPairPending = false;
    m_pairingWithRemembered = false;
}

void Dashboard::forgetDisplay()
{
    if (m_services.remembersDisplay)
        RememberedDisplay::forget();
    if (m_remembered)
        qCInfo(lcApp).noquote()
            << QStringLiteral("Forgot the display %1").arg(m_remembered->identifier);
    m_remembered.reset();
    m_rememberedPairPending = false;
    ui->rememberedNoteLabel->hide();
    if (m_deviceListPanel) {
        m_deviceListPanel->setRememberedDevice(std::nullopt);
        m_deviceListPanel->devicesTableView()->setFocus(Qt::OtherFocusReason);
    }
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
        AlertPresenter::current().show(touchbackEnabledAlert());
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
    AlertPresenter::current().show(touchbackDisabledAlert());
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
    followTouchForHints(on);
}

void Dashboard::showTouchReach()
{
    const bool switchOn = ui->hdmiTouchSwitch->isChecked();
    const bool touchOn = switchOn || m_isCastingInProgress;
    const TouchReach reach = m_touchReceiver ? m_touchReceiver->reach() : TouchReach::yes();
    // One message for one state: with the switch on, its headline says whether touch works and,
    // when not, the reason and what to do in its place; during a cast the banner says it.
    ui->deviceHDMIMainLabel->setText(reach.reachable ? tr("Touch is on")
                                                     : tr("Touch is blocked"));
    ui->deviceHDMISubLabel->setText(
        reach.reachable ? tr("Touches on the display now control this computer.") : reach.reason);
    ui->touchReachLabel->setText(reach.reason);
    ui->touchReachLabel->setVisible(touchOn && !switchOn && !reach.reachable);
    // Said once as it appears or changes, not on every touch-window update.
    const bool show = touchOn && !reach.reachable;
    const bool news = show && m_spokenReach != reach.reason;
    m_spokenReach = show ? reach.reason : QString();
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
    ui->deviceStatusLabel->setText(
        tr("Paired to %1", "%1 is the display's 8-digit identifier").arg(hex));
    // The name beside it tells a room full of panels apart.
    ui->pairedNameLabel->setText(name);
    ui->pairedNameLabel->show();
    rememberPairing(ip, hex, name);
    Accessibility::announce(this, ui->deviceStatusLabel->text());
    applyModelNameRule();
    ui->fileUploadView->show();
    ui->hdmiToggleView->show();
    ui->castButtonView->show();
    ui->emptyStateImageView->hide();
}

void Dashboard::rememberPairing(const QString& ip, const QString& hex, const QString& name)
{
    // A pick of the user's own settles it: no pairing by itself later in this run.
    const bool automatic = m_pairingWithRemembered;
    m_rememberedPairPending = false;
    if (automatic) {
        ui->rememberedNoteLabel->setText(
            tr("Paired again with \u201c%1\u201d, the display you used last. Touch stays off "
               "until you turn it on.")
                .arg(name));
        qCInfo(lcApp).noquote()
            << QStringLiteral("Paired with the display used last: %1 (%2)").arg(name, hex);
    }
    ui->rememberedNoteLabel->setVisible(automatic);
    if (!m_services.remembersDisplay)
        return;
    RememberedDisplay display{hex, name, std::nullopt};
    if (m_deviceListPanel && m_deviceListPanel->isAddedByAddress(ip))
        display.address = ip;
    if (display != m_remembered)
        RememberedDisplay::save(display);
    m_remembered = display;
    if (m_deviceListPanel)
        m_deviceListPanel->setRememberedDevice(hex);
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

    ui->deviceStatusLabel->setText(tr(kNoDeviceConnected));
    ui->pairedNameLabel->hide();
    ui->pairedNameLabel->setText(QString());
    ui->rememberedNoteLabel->hide();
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

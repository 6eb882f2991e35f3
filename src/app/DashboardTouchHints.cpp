// What the touch area says about touches that may not come in (the firewall's answer as touch
// turns on, touches that have not arrived while the heartbeat answers), and "Check connection"
// for the device list. Both ask the network off the window's thread.
#include "app/Dashboard.h"
#include "base/Diagnostics.h"
#include "discovery/ConnectionCheckView.h"
#include "netcheck/ConnectionCheck.h"
#include "ui_Dashboard.h"

#include <QBoxLayout>
#include <QLabel>

void Dashboard::setupTouchHint()
{
    // Under the line about reaching the desktop, in the same look: both say why touches fail.
    m_touchHintLabel = new QLabel(ui->touchReachLabel->parentWidget());
    m_touchHintLabel->setObjectName(QStringLiteral("touchHintLabel"));
    m_touchHintLabel->setStyleSheet(ui->touchReachLabel->styleSheet());
    m_touchHintLabel->setTextFormat(Qt::PlainText);
    m_touchHintLabel->setWordWrap(true);
    m_touchHintLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_touchHintLabel->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(ui->touchReachLabel->parentWidget()->layout()))
        box->insertWidget(box->indexOf(ui->touchReachLabel) + 1, m_touchHintLabel);
}

void Dashboard::followTouchForHints(bool touchOn)
{
    if (touchOn == m_hintTouchOn)
        return;
    m_hintTouchOn = touchOn;
    m_firewallBlocks.reset();
    m_noTouchesYet = false;
    if (touchOn) {
        ++m_touchOnCount;
        m_datagramsAtTouchOn = m_touchReceiver->datagramsArrived();
        m_touchOnSince.start();
        if (m_services.makeFirewallProbes) {
            m_checks.run(this,
                         [this, make = m_services.makeFirewallProbes,
                          which = m_touchOnCount]() -> std::function<void()> {
                             std::optional<FirewallState> state = queryFirewalls(make());
                             return [this, state = std::move(state), which] {
                                 if (which == m_touchOnCount && m_hintTouchOn)
                                     showFirewallAnswer(state);
                             };
                         });
        }
    }
    showTouchHint();
}

void Dashboard::showFirewallAnswer(const std::optional<FirewallState>& state)
{
    if (state && !state->touchPortOpen) {
        qCInfo(lcApp).noquote() << "The firewall (" + state->firewall +
                                       ") does not let the touch port in";
        m_firewallBlocks = state;
    } else {
        m_firewallBlocks.reset();
    }
    showTouchHint();
}

// The heartbeat's answers say the display is there; touches that still have not come after the
// bound may be dropped on the way. Any datagram at all ends the doubt.
void Dashboard::noteHeartbeatAnswer()
{
    if (!m_hintTouchOn)
        return;
    const bool nothingYet = m_touchReceiver->datagramsArrived() == m_datagramsAtTouchOn;
    m_noTouchesYet =
        nothingYet && m_touchOnSince.isValid() &&
        std::chrono::milliseconds(m_touchOnSince.elapsed()) >= m_services.noTouchesBound;
    showTouchHint();
}

void Dashboard::showTouchHint()
{
    QString text;
    if (m_hintTouchOn && m_firewallBlocks)
        text = firewallHintText(*m_firewallBlocks);
    else if (m_hintTouchOn && m_noTouchesYet)
        text = noTouchesText();
    m_touchHintLabel->setText(text);
    m_touchHintLabel->setAccessibleName(text);
    m_touchHintLabel->setVisible(!text.isEmpty());
}

QString Dashboard::firewallHintText(const FirewallState& state)
{
    return tr("Touches from the display will not reach this computer: the firewall (%1) does not "
              "let them in (UDP port %2). To let them in, run: %3")
        .arg(state.firewall)
        .arg(FirewallProbe::kTouchPort)
        .arg(state.openTouchPortCommand);
}

QString Dashboard::noTouchesText()
{
    return tr("No touches have arrived from the display yet. If you have touched its screen, a "
              "firewall on this computer or the network may be dropping them (UDP port %1): "
              "open the device list and press Check connection.")
        .arg(FirewallProbe::kTouchPort);
}

void Dashboard::runConnectionCheck()
{
    ConnectionCheckView* view = m_deviceListPanel->connectionCheckView();
    view->showRunning();
    ConnectionCheck::Options options = m_services.connectionCheck;
    options.makeFirewallProbes = m_services.makeFirewallProbes;
    m_checks.run(this,
                 [this, options = std::move(options),
                  device = m_selectedDeviceIPAddress]() -> std::function<void()> {
                     QList<CheckResult> findings = ConnectionCheck(options).run(device);
                     return [this, findings = std::move(findings)] {
                         for (const CheckResult& finding : findings)
                             qCInfo(lcApp).noquote() << "Check connection: " + finding.text;
                         if (m_deviceListPanel)
                             m_deviceListPanel->connectionCheckView()->showFindings(findings);
                     };
                 });
}

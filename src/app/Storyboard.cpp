#include "app/Storyboard.h"

#include "app/Dashboard.h"
#include "app/SettingsPanel.h"
#include "app/SplashScreen.h"
#include "base/Diagnostics.h"
#include "discovery/DeviceListPanel.h"

Storyboard::Storyboard(AppServices services)
    : m_services(std::make_shared<const AppServices>(std::move(services))),
      m_made(std::make_shared<QHash<QString, int>>())
{
}

QWidget* Storyboard::instantiateInitialController(QWidget* parent) const
{
    ++(*m_made)[kInitial];
    return new SplashScreen(*this, SplashScreen::kHandOverDelay, parent);
}

QWidget* Storyboard::instantiateControllerWithIdentifier(const QString& identifier,
                                                         QWidget* parent) const
{
    QWidget* controller = nullptr;
    if (identifier == kDashboard)
        controller = new Dashboard(*this, parent);
    else if (identifier == kDevicesList)
        controller = new DeviceListPanel(m_services->makeServiceBrowser(), parent);
    else if (identifier == kSettings)
        controller = new SettingsPanel(m_services->touchScreens, parent);

    if (!controller) {
        qCWarning(lcApp) << "No controller with identifier" << identifier;
        return nullptr;
    }
    ++(*m_made)[identifier];
    return controller;
}

int Storyboard::instantiationCount(const QString& identifier) const
{
    return m_made->value(identifier);
}

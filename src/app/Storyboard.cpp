#include "Storyboard.h"

#include "DashboardViewController.h"
#include "DevicesListViewController.h"
#include "Diagnostics.h"
#include "PelloraSettingsViewController.h"
#include "SplashScreenViewController.h"

Storyboard::Storyboard(AppServices services)
    : m_services(std::make_shared<const AppServices>(std::move(services))),
      m_made(std::make_shared<QHash<QString, int>>())
{
}

QWidget* Storyboard::instantiateInitialController(QWidget* parent) const
{
    ++(*m_made)[kInitial];
    return new SplashScreenViewController(*this, SplashScreenViewController::kHandOverDelay,
                                          parent);
}

QWidget* Storyboard::instantiateControllerWithIdentifier(const QString& identifier,
                                                         QWidget* parent) const
{
    QWidget* controller = nullptr;
    if (identifier == kDashboard)
        controller = new DashboardViewController(*this, parent);
    else if (identifier == kDevicesList)
        controller = new DevicesListViewController(m_services->makeServiceBrowser(), parent);
    else if (identifier == kSettings)
        controller = new PelloraSettingsViewController(m_services->touchScreens, parent);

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

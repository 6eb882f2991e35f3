#include "app/DashboardWiring.h"

#include "app/Dashboard.h"
#include "app/SplashScreen.h"
#include "upload/DragDropView.h"

void connectDashboard(Dashboard& dashboard)
{
    FileIntake& intake = dashboard.fileIntake();
    connectDropArea(*dashboard.fileUploadView(), intake);
    QObject::connect(&dashboard, &Dashboard::uploadFileRequested, &intake,
                     &FileIntake::uploadFileAction);
    QObject::connect(&dashboard, &Dashboard::pairingChanged, &intake, &FileIntake::setPairing);

    Heartbeat& heartbeat = dashboard.heartbeat();
    QObject::connect(&dashboard, &Dashboard::pairingChanged, &heartbeat,
                     &Heartbeat::setDeviceAddress);
    QObject::connect(&heartbeat, &Heartbeat::touchbackEnded, &dashboard,
                     &Dashboard::showTouchbackEnded);
    QObject::connect(&heartbeat, &Heartbeat::deviceAnswered, &dashboard,
                     &Dashboard::noteHeartbeatAnswer);

    // The receiver reports on the GUI thread, from within start() as the dashboard expects.
    TouchReceiver& receiver = dashboard.touchReceiver();
    QObject::connect(&receiver, &TouchReceiver::started, &dashboard, &Dashboard::touchbackStarted);
    QObject::connect(&receiver, &TouchReceiver::reachChanged, &dashboard,
                     &Dashboard::showTouchReach);
}

Dashboard* makeDashboard(const AppServices& services, QWidget* parent)
{
    auto* dashboard = new Dashboard(services, parent);
    connectDashboard(*dashboard);
    return dashboard;
}

QWidget* makeSplashScreen(AppServices services, QWidget* parent)
{
    return new SplashScreen(
        SplashScreen::kHandOverDelay,
        [services = std::move(services)] { return makeDashboard(services); }, parent);
}

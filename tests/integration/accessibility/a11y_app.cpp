// The app's window as a screen reader meets it, for tests that drive it from outside through
// AT-SPI and the X server: the real main window, dashboard and popovers, with the network parts
// as doubles and two displays listed. Every effect the doubles record is printed on standard
// output as it happens ("enable(true,true,192.0.2.11)"), so the driver sees which handler ran.
// Ends when its window closes.
#include "Doubles.h"
#include "app/ApplicationLook.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    applyApplicationLook();

    AppDoubles doubles;
    doubles.log.onEvent = [](const QString& event) {
        std::printf("%s\n", qPrintable(event));
        std::fflush(stdout);
    };
    AppServices services = doubles.services();
    services.makeServiceBrowser = [] {
        return std::make_unique<ListedServiceBrowser>(
            QStringList{QStringLiteral("Quillet|Meeting Room Panel|C000020A"),
                        QStringLiteral("Orvanta-Pro|Studio Display|C000020B")});
    };
    MainWindow window;
    window.setContent(makeDashboard(services));
    window.move(100, 200);
    window.show();
    // Without a window manager nobody else gives the window the keyboard.
    window.activateWindow();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "AppDelegate.h"

#include "AlertPresenter.h"
#include "AppServices.h"
#include "MainWindow.h"
#include "NamedFonts.h"
#include "Storyboard.h"

#include <QApplication>
#include <QTimer>

AppDelegate::AppDelegate(QApplication& app) : QObject(&app)
{
    app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    connect(&app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

int applicationMain(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellora Companion"));
    QApplication::setDesktopFileName(QStringLiteral("pellora-companion"));
    NamedFonts::registerAll();
    // Text the layout does not style itself (buttons, pop-ups) uses the app's face too.
    QApplication::setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 13));

    AppDelegate delegate(app);
    ModalAlertPresenter alerts;
    AlertPresenter::install(&alerts);

    Storyboard storyboard(defaultAppServices());
    MainWindow window;
    window.setContentViewController(storyboard.instantiateInitialController());
    window.show();
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);

    const int result = app.exec();
    AlertPresenter::install(nullptr);
    return result;
}

// Starts the application: fonts, the window with the splash screen, then the event loop.
#include "app/AppServices.h"
#include "app/ApplicationLook.h"
#include "app/CommandLine.h"
#include "app/DashboardWiring.h"
#include "app/DisplayLoss.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/Translations.h"
#include "app/WindowActivation.h"
#include "app/X11KeyboardState.h"
#include "base/Diagnostics.h"
#include "base/MemoryUse.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/ToolkitSettings.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    keepFreedMemoryReturned();
    answerTextOptionsWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    trimFreedMemoryPeriodically(&app);
    // Nothing is persisted, not even by Qt's own dialogs.
    keepToolkitSettingsOffDisk();
    installDiagnosticsMessageHandler();
    ignorePointerButtonsInKeyboardState();
    parseCommandLine(app);
    // A second launch brings the first copy's window up and ends here, before it makes a window.
    SingleInstance instance;
    if (instance.handOverToRunningInstance())
        return 0;
    // After the command line, whose answers are standard output and stay as they are.
    installTranslations();
    applyApplicationLook();

    // Closing the main window quits the application; nothing is sent to the device on the way.
    app.setQuitOnLastWindowClosed(true);
    ModalAlertPresenter alerts;
    AlertPresenter::install(&alerts);

    const AppServices services = defaultAppServices();
    MainWindow window;
    window.setContent(makeSplashScreen(services));
    window.adjustSize();
    // Centred on the main screen; a window manager may still place it as it likes.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    const std::unique_ptr<WindowActivation> activation = makeWindowActivation();
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     [&] { activation->bringToFront(&window); });

    int result = 0;
    {
        const DisplayLossExit displayLoss;
        result = app.exec();
    }
    AlertPresenter::install(nullptr);
    return result;
}

#include "AppDelegate.h"

#include "Accessibility.h"
#include "AlertPresenter.h"
#include "AppServices.h"
#include "AppTheme.h"
#include "CommandLine.h"
#include "Diagnostics.h"
#include "MainWindow.h"
#include "MemoryUse.h"
#include "NamedFonts.h"
#include "NamedImages.h"
#include "SingleInstance.h"
#include "Storyboard.h"
#include "ToolkitSettings.h"
#include "WindowActivation.h"
#include "X11KeyboardState.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

AppDelegate::AppDelegate(QApplication& app) : QObject(&app)
{
    app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    connect(&app, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
}

void applyApplicationLook()
{
    QApplication::setApplicationName(QStringLiteral("Pellora Companion"));
    QApplication::setDesktopFileName(QStringLiteral("pellora-companion"));
    NamedFonts::registerAll();
    // Text the layout does not style itself (buttons, pop-ups, alerts) uses the app's face too.
    QApplication::setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 13));
    QApplication::setWindowIcon(NamedImages::icon(QStringLiteral("appLogo")));
    // One light look under any desktop theme, with a focus ring on every control.
    AppTheme::apply();
    Accessibility::install();
}

int applicationMain(int argc, char* argv[])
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
    applyApplicationLook();

    AppDelegate delegate(app);
    ModalAlertPresenter alerts;
    AlertPresenter::install(&alerts);

    Storyboard storyboard(defaultAppServices());
    MainWindow window;
    window.setContentViewController(storyboard.instantiateInitialController());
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
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);

    const int result = app.exec();
    AlertPresenter::install(nullptr);
    return result;
}

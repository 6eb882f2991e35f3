#include "app/AppDelegate.h"

#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/Storyboard.h"
#include "app/WindowActivation.h"
#include "app/X11KeyboardState.h"
#include "base/Diagnostics.h"
#include "base/MemoryUse.h"
#include "toolkit/Accessibility.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/AppTheme.h"
#include "toolkit/NamedFonts.h"
#include "toolkit/NamedImages.h"
#include "toolkit/ToolkitSettings.h"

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
    window.setContent(storyboard.instantiateInitialController());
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

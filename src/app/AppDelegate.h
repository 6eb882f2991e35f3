#pragma once

#include <QObject>

class QApplication;

// The application's answers to the toolkit's start and quit questions.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QApplication& app);

    void applicationDidFinishLaunching() {}
    void applicationWillTerminate() {}
    // Closing the main window quits the application; nothing is sent to the device on the way.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
};

// The app's fonts, default face and window icon; call once the QApplication exists.
void applyApplicationLook();

// Starts the application: fonts, the window with the initial controller of the storyboard
// "Main", then the event loop. Returns the loop's exit code.
int applicationMain(int argc, char* argv[]);

#pragma once

class QApplication;

// Handles the command line the usual Qt way: --help and --version print to standard output and
// end the process; anything else (an unknown option, a stray argument) ends it with a message on
// standard error. Qt's own options (-platform, -display, ...) are consumed by QApplication
// before this runs. Call it right after the QApplication is made, before any window exists.
void parseCommandLine(QApplication& app);

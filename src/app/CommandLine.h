#pragma once

class QApplication;

// Handles the command line the usual Qt way: --help and --version print to standard output and
// end the process; anything else (an unknown option, a stray argument) ends it with a message on
// standard error. Qt's own options (-platform, -display, ...) are consumed by QApplication
// before this runs. Call it right after the QApplication is made, before any window exists.
void parseCommandLine(QApplication& app);

// --help, --help-all and --version must answer where no display can be opened (a terminal, a
// build machine). When the arguments ask for one of them, this answers on Qt's offscreen
// platform, still through a QApplication so that Qt's own options are consumed and listed as
// usual, and ends the process. Otherwise it returns at once. Call it before the QApplication.
void answerTextOptionsWithoutDisplay(int argc, char* argv[]);

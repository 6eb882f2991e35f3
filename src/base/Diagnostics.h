#pragma once

#include <QLoggingCategory>
#include <QString>
#include <chrono>
#include <functional>

// "System log" lines go through Qt logging, one category per subsystem. They are info-level and
// enabled by default; QT_LOGGING_RULES="pellora.*=false" silences them.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
Q_DECLARE_LOGGING_CATEGORY(lcControl)
Q_DECLARE_LOGGING_CATEGORY(lcTouchback)
Q_DECLARE_LOGGING_CATEGORY(lcUpload)

// Lines that the control clients, the upload client and the mouse synthesizer write to standard
// output. Thread-safe: the touch thread prints too. Never waits on the stream: lines queue for a
// writer thread of their own, and a line that finds the queue full is dropped and counted (the
// count is written once standard output is read again).
void printLine(const QString& line);
// The same for a fixed line of printable ASCII, without the conversions: the touch path prints
// one per touch.
void printAsciiLine(QLatin1StringView line);

// Waits until the lines written so far (standard output and the subsystems' lines) have gone
// out, at most `timeout`. False when they had not. Called at exit, and by tests that read the
// streams.
bool flushDiagnostics(std::chrono::milliseconds timeout);

// Tests capture standard-output lines here instead (nullptr restores stdout).
void setPrintLineSink(std::function<void(const QString&)> sink);

// Device names, device replies and file names reach these lines. On a terminal their control
// characters would start lines of their own, or move, recolour or retitle the terminal; written
// out they are "\xNN" instead. Bidirectional controls (U+202A-U+202E, U+2066-U+2069), which
// reorder what follows on screen, are written "\uNNNN". Other text is unchanged.
QString withControlCharactersEscaped(const QString& line);

// For the program: the subsystems' log lines (pellora.*) go out the same way, to standard error
// through a writer of their own. Standard-output
// lines always do (the sink of setPrintLineSink gets them as they are).
void installDiagnosticsMessageHandler();

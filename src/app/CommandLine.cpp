#include "CommandLine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#ifndef PELLORA_VERSION
#error "PELLORA_VERSION must be defined by the build"
#endif

namespace {
[[noreturn]] void failUsage(const QString& program, const QString& message)
{
    const QString text =
        QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, message);
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::exit(EXIT_FAILURE);
}
} // namespace

void parseCommandLine(QApplication& app)
{
    if (QCoreApplication::applicationVersion().isEmpty())
        QCoreApplication::setApplicationVersion(QStringLiteral(PELLORA_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Pairs this computer with a network display device on the local network: "
                       "the device's touch screen drives the pointer, and dropped files are sent "
                       "to the device."));
    parser.addHelpOption();
    parser.addVersionOption();

    // The program name as the user typed it, so the hint names a command that works.
    const QStringList arguments = QCoreApplication::arguments();
    const QString program = arguments.isEmpty() ? QStringLiteral("pellora-companion")
                                                : QFileInfo(arguments.first()).fileName();

    // Errors first, with our own wording: QCommandLineParser::process() would accept stray
    // arguments silently, and its error text does not say how to get help.
    if (!parser.parse(arguments))
        failUsage(program, parser.errorText());
    const QStringList stray = parser.positionalArguments();
    if (!stray.isEmpty())
        failUsage(program, QStringLiteral("Unexpected argument '%1': the app takes no files or "
                                          "addresses on the command line.")
                               .arg(stray.first()));

    // --help, --help-all and --version print and exit here, as every Qt program does.
    parser.process(app);
}

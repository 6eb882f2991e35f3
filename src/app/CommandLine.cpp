#include "app/CommandLine.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

void answerTextOptionsWithoutDisplay(int argc, char* argv[])
{
    // Exact words only: before Qt has taken its own options out, "-reverse" or a compacted "-hv"
    // cannot be told apart from our short options. Those still work where there is a display.
    bool asksForText = false;
    for (int i = 1; i < argc && !asksForText; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break;
        for (const char* word : {"-h", "--help", "--help-all", "-v", "--version"})
            asksForText = asksForText || std::strcmp(arg, word) == 0;
    }
    if (!asksForText)
        return;

    // Given last, so it wins over any -platform the user gave.
    std::vector<char*> arguments(argv, argv + argc);
    char platformOption[] = "-platform";
    char offscreen[] = "offscreen";
    arguments.push_back(platformOption);
    arguments.push_back(offscreen);
    arguments.push_back(nullptr);
    int count = int(arguments.size()) - 1;
    QApplication app(count, arguments.data());
    parseCommandLine(app);

    // Still here: the word was the value of one of Qt's options (as in "-qwindowtitle -v"), so
    // nothing was asked after all. The offscreen application cannot show the window.
    const QString program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    failUsage(program.isEmpty() ? QStringLiteral("pellora-companion") : program,
              QStringLiteral("'--help' and '--version' cannot be the value of a Qt option."));
}

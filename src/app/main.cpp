#include "CommandLine.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    parseCommandLine(app);
    QLabel label(QStringLiteral("Pellora Companion"));
    label.show();
    return app.exec();
}

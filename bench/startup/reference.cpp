// The yardstick for start-up cost: the least a Qt Widgets program does to show a window.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Pellora Companion"));
    label.show();
    return app.exec();
}

// Saves a rectangle of the X screen as PNG: the screenshots that the AppStream metainfo points
// to are taken with it (packaging/take-screenshots), so the popups around a window come along.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    int v[4] = {};
    bool ok = args.size() == 6;
    for (int i = 0; ok && i < 4; ++i)
        v[i] = args[i + 2].toInt(&ok);
    if (!ok || v[2] <= 0 || v[3] <= 0) {
        std::fputs("usage: grab-screen <out.png> <x> <y> <width> <height>\n", stderr);
        return 2;
    }
    const QPixmap shot = app.primaryScreen()->grabWindow(0, v[0], v[1], v[2], v[3]);
    if (shot.isNull() || !shot.save(args[1], "PNG")) {
        std::fprintf(stderr, "grab-screen: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}

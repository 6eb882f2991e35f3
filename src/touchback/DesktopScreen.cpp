#include "DesktopScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {
QScreen* mainScreen()
{
    if (QWindow* focus = QGuiApplication::focusWindow(); focus && focus->screen())
        return focus->screen();
    return QGuiApplication::primaryScreen();
}
} // namespace

std::optional<QSizeF> mainScreenSizeInPoints()
{
    if (QScreen* screen = mainScreen())
        return QSizeF(screen->geometry().size());
    return std::nullopt;
}

XScreenMapping desktopXScreenMapping()
{
    XScreenMapping mapping;
    // Qt keeps a screen's origin in native pixels; only sizes within a screen are scaled.
    if (QScreen* primary = QGuiApplication::primaryScreen())
        mapping.primaryScreenOrigin = primary->geometry().topLeft();
    if (QScreen* screen = mainScreen())
        mapping.devicePixelRatio = screen->devicePixelRatio();
    return mapping;
}

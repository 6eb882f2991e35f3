#include "app/ApplicationLook.h"

#include "toolkit/Accessibility.h"
#include "toolkit/AppTheme.h"
#include "toolkit/NamedFonts.h"
#include "toolkit/NamedImages.h"

#include <QApplication>

void applyApplicationLook()
{
    QApplication::setApplicationName(QStringLiteral("Pellora Companion"));
    // The installed desktop entry's name: the Wayland app id, and the identity the desktop's
    // portals know the app by.
    QApplication::setDesktopFileName(QStringLiteral("org.pellora.Companion"));
    NamedFonts::registerAll();
    // Text the layout does not style itself (buttons, pop-ups, alerts) uses the app's face too.
    QApplication::setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 13));
    QApplication::setWindowIcon(NamedImages::icon(QStringLiteral("appLogo")));
    // One light look under any desktop theme, with a focus ring on every control.
    AppTheme::apply();
    Accessibility::install();
}

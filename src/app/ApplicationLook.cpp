#include "app/ApplicationLook.h"

#include "toolkit/Accessibility.h"
#include "toolkit/AppTheme.h"
#include "toolkit/NamedFonts.h"
#include "toolkit/NamedImages.h"

#include <QApplication>

void applyApplicationLook()
{
    QApplication::setApplicationName(QStringLiteral("Pellora Companion"));
    QApplication::setDesktopFileName(QStringLiteral("pellora-companion"));
    NamedFonts::registerAll();
    // Text the layout does not style itself (buttons, pop-ups, alerts) uses the app's face too.
    QApplication::setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 13));
    QApplication::setWindowIcon(NamedImages::icon(QStringLiteral("appLogo")));
    // One light look under any desktop theme, with a focus ring on every control.
    AppTheme::apply();
    Accessibility::install();
}

#pragma once

#include <QFont>
#include <QString>

// The named fonts "Poppins-Regular", "Poppins-ExtraLight", "Poppins-SemiBold" and
// "Poppins-Medium", shipped as resources.
namespace NamedFonts {
// Registers the font files with the font database; call once at start, before any window.
void registerAll();
// The named font at a size in points. Points here are the desktop's logical pixels (as on the
// platform the sizes were chosen for), not 1/72 inch, so 16 is 16 logical pixels on any screen.
// An unknown name gives the default font at that size.
QFont font(const QString& name, qreal pointSize);
} // namespace NamedFonts

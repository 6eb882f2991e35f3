#pragma once

#include <QFont>
#include <QString>

// The named fonts "Poppins-Regular", "Poppins-ExtraLight", "Poppins-SemiBold" and
// "Poppins-Medium", shipped as resources.
namespace NamedFonts {
// Registers the font files with the font database; call once at start, before any window.
void registerAll();
// The named font at a size in points. An unknown name gives the default font at that size.
QFont font(const QString& name, qreal pointSize);
} // namespace NamedFonts

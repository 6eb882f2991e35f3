#pragma once

#include <QPalette>

// The app's one look, whatever the desktop's theme: a light palette with every role set, for
// every window the app opens (the main window, popovers, alerts, file pickers), on the Fusion
// style. The layout's fixed colours (white panels, dark blue-grey text) are drawn for this
// palette, so a dark system palette would otherwise mix light text into white panels and dark
// panels under dark text. Focus is marked by the FocusRing, not by the style.
namespace AppTheme {
QPalette palette();
// Sets the style, the palette and the focus ring on the application. A later change of the
// system's palette leaves the app's palette as it is, since every role of it is set.
void apply();
} // namespace AppTheme

#pragma once

// The app's name, fonts, default face, window icon, palette and focus ring; call once the
// QApplication exists.
void applyApplicationLook();

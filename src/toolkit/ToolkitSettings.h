#pragma once

// The app persists nothing, but Qt's own widgets do: every file dialog writes its history, last
// folder and view to ~/.config/QtProject.conf when it closes, and no option turns that off. This
// points Qt's per-user settings at /dev/null, under which no file can be made by any user, so
// they live only in memory. Call before the first dialog; calling again does no harm.
void keepToolkitSettingsOffDisk();

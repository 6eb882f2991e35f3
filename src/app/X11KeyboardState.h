#pragma once

// On X11 Qt selects every change of the keyboard extension's state, and the pointer's buttons
// are part of that state: each press and release on the desktop, every touch this app turns into
// a click among them, wakes Qt's X reader thread and the GUI thread for an event of which Qt reads
// only the modifiers and the layout group. This drops the buttons from Qt's selection on its own
// connection, so touches no longer compete with the window for the CPU. Does nothing off X11.
void ignorePointerButtonsInKeyboardState();

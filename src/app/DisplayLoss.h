#pragma once

// Qt's X11 platform ends the program with exit() from within the event loop when its display
// goes. The touch path, the heartbeat and the log writers are still running then, and static
// objects destroyed under them crash the program. While one of these lives (around the event
// loop), such an exit ends the program once, cleanly: one log line, the queued lines written,
// exit status 1, no destructors.
class DisplayLossExit {
public:
    DisplayLossExit();
    ~DisplayLossExit();
    DisplayLossExit(const DisplayLossExit&) = delete;
    DisplayLossExit& operator=(const DisplayLossExit&) = delete;
};

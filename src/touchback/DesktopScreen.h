#pragma once

#include "XTestMouseEventSink.h"

#include <QSizeF>
#include <optional>

// The main screen is the one with this app's focused window, else the primary screen.

// Its size in logical points; absent when there is no screen.
std::optional<QSizeF> mainScreenSizeInPoints();

// The primary screen's origin and the main screen's device pixel ratio, for the X backend.
XScreenMapping desktopXScreenMapping();

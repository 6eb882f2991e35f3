#pragma once

#include "touchback/MouseEventSink.h"

#include <QPoint>
#include <QSize>
#include <optional>

// What every desktop backend does the same way before it posts.

// The monitor pixel that holds an event's position, kept on the monitor so that a touch never
// lands on a neighbouring one. Nothing (after one log line per event) when the point cannot be a
// place on the desktop at all: NaN, infinities, or beyond the 16-bit coordinates that X and the
// compositors carry.
std::optional<QPoint> monitorPixel(const MouseEvent& event, QSize monitorSize);

// X and Wayland have no click state: clients count presses by time, so a double click must reach
// them as one more click after the first, never as extra presses. Tracks the left button as the
// backend last left it.
class DoubleClickFolding {
public:
    // Whether the event is posted at all.
    bool admits(const MouseEvent& event) const;
    // Call after posting an admitted event.
    void posted(const MouseEvent& event);
    bool leftButtonDown() const { return m_leftButtonDown; }

private:
    bool m_leftButtonDown = false;
};

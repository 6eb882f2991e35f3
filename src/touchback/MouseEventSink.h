#pragma once

#include <QPointF>
#include <optional>

enum class MouseEventType { LeftMouseDown, LeftMouseUp, LeftMouseDragged };

enum class MouseButton { Left };

// A synthesized mouse event, kept as the synthesizer made it. A backend keeps each event's type,
// position and order; one whose system has no click state (X11) maps a double click onto its
// own model instead.
struct MouseEvent {
    MouseEventType type;
    // Desktop points from the top-left corner of the primary screen, y downwards, unrounded and
    // unclamped.
    QPointF position;
    MouseButton button = MouseButton::Left;
    // Set only inside a double click (1, then 2).
    std::optional<int> clickState = std::nullopt;

    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// Where synthesized mouse events go: a desktop backend, or a recorder in tests.
class MouseEventSink {
public:
    virtual ~MouseEventSink() = default;
    // Returns once the event has been handed to the system.
    virtual void post(const MouseEvent& event) = 0;
};

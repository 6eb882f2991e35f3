#include "touchback/PointerPosting.h"

#include "base/Diagnostics.h"

#include <cmath>

std::optional<QPoint> monitorPixel(const MouseEvent& event, QSize monitorSize)
{
    const double x = std::floor(event.position.x());
    const double y = std::floor(event.position.y());
    const auto fits = [](double v) {
        return std::isfinite(v) && v >= -32768.0 && v <= 32767.0;
    };
    if (!fits(x) || !fits(y) || monitorSize.isEmpty()) {
        qCInfo(lcTouchback).noquote()
            << QStringLiteral(
                   "Dropped a mouse event at (%1, %2): outside the desktop's coordinates")
                   .arg(event.position.x())
                   .arg(event.position.y());
        return std::nullopt;
    }
    return QPoint(std::clamp(int(x), 0, monitorSize.width() - 1),
                  std::clamp(int(y), 0, monitorSize.height() - 1));
}

bool DoubleClickFolding::admits(const MouseEvent& event) const
{
    // A double click comes as click state 1 down/up, then click state 2 down/up, after the
    // second touch's own press, or after a plain click when that press went missing. Either way
    // the desktop has already seen the first click, and counts every press it gets: the sequence
    // may add only the second click. Its click-state-1 pair adds nothing, its click-state-2 press
    // only when the button is not already down, and its last release always ends the click.
    if (!event.clickState)
        return true;
    switch (event.type) {
    case MouseEventType::LeftMouseDown:
        return *event.clickState >= 2 && !m_leftButtonDown;
    case MouseEventType::LeftMouseUp:
        return *event.clickState >= 2;
    case MouseEventType::LeftMouseDragged:
        return true;
    }
    return true;
}

void DoubleClickFolding::posted(const MouseEvent& event)
{
    if (event.type == MouseEventType::LeftMouseDown)
        m_leftButtonDown = true;
    else if (event.type == MouseEventType::LeftMouseUp)
        m_leftButtonDown = false;
}

#include "ClickCounting.h"

bool reachesClickCountingSystem(const MouseEvent& event, bool leftButtonDown)
{
    if (!event.clickState)
        return true;
    switch (event.type) {
    case MouseEventType::LeftMouseDown:
        return *event.clickState >= 2 && !leftButtonDown;
    case MouseEventType::LeftMouseUp:
        return *event.clickState >= 2;
    case MouseEventType::LeftMouseDragged:
        return true;
    }
    return true;
}

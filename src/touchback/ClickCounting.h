#pragma once

#include "MouseEventSink.h"

// X and Wayland have no click state: clients count presses by time. A double click comes as
// click state 1 down/up, then click state 2 down/up, after the second touch's own press, or after
// a plain click when that press went missing. Either way the system has already seen the first
// click and counts every press it gets, so the sequence may add only the second click: its
// click-state-1 pair adds nothing, its click-state-2 press only when the button is not already
// down, and its last release always ends the click.
// Whether the event is posted at all, given whether the sink last left the left button down.
bool reachesClickCountingSystem(const MouseEvent& event, bool leftButtonDown);

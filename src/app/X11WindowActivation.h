#pragma once

#include "app/WindowActivation.h"

// X11: the toolkit's request, then one stamped with the server's current time, which the server
// and window managers honour: _NET_ACTIVE_WINDOW as a pager sends it (window managers that
// refuse applications stealing the focus accept it), and a focus request and raise of our own for
// a server without a window manager.
class X11WindowActivation final : public QtWindowActivation {
public:
    void bringToFront(QWidget* window) override;
};

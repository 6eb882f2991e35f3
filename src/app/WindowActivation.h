#pragma once

#include <memory>

class QWidget;

// Brings a window to the front and gives it the keyboard, when another launch of the app asks
// and after a drop the app took. Neither comes from the user's input to the window, so a plain
// request of the toolkit is easily refused (X11 ignores a focus request stamped older than the
// last focus change); each desktop has its own way, one backend per file beside this one.
class WindowActivation {
public:
    virtual ~WindowActivation() = default;
    virtual void bringToFront(QWidget* window) = 0;
};

// The toolkit's own request: un-minimise, show, raise, activate. Where no better way is known.
class QtWindowActivation : public WindowActivation {
public:
    void bringToFront(QWidget* window) override;
};

// Picks the backend for the running session (composition root).
std::unique_ptr<WindowActivation> makeWindowActivation();

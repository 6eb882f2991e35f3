#pragma once

#include "touchback/MouseEventSink.h"
#include "touchback/PointerPosting.h"

#include <memory>

struct _XDisplay;

// Posts mouse events to the X server through the XTEST extension, on a connection of its own,
// so they reach whatever window lies under the position, as a real mouse would. The X root
// window spans the whole desktop: a position lands at the target monitor's origin plus the
// pixel on the monitor.
class XTestMouseEventSink final : public MouseEventSink {
public:
    // Returns nullptr, with the reason, when there is no X display or no XTEST extension.
    static std::unique_ptr<XTestMouseEventSink> open(QString* whyNot = nullptr);
    ~XTestMouseEventSink() override;

    void post(const MouseEvent& event) override;

private:
    explicit XTestMouseEventSink(_XDisplay* display);

    _XDisplay* m_display;
    DoubleClickFolding m_clicks;
};

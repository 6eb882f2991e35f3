#pragma once

#include "touchback/MouseEventSink.h"

// The backend for a session that no other backend can post to: every event is dropped, and the
// reason (in plain words, with what to do) stays for the dashboard to show.
class UnreachableMouseEventSink final : public MouseEventSink {
public:
    explicit UnreachableMouseEventSink(const QString& reason)
    {
        reportReach(TouchReach::no(reason));
    }
    void post(const MouseEvent&) override {}
};

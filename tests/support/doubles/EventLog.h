#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// One ordered record of what the doubles were asked to do, e.g. "alert:Touchback is disabled
// now.", "enable(false,false,10.0.0.5)", "stopServerPing", "closeSocket". `onEvent` runs as each
// entry is recorded, so a test can look at the screen at that very moment.
struct EventLog {
    QStringList events;
    std::function<void(const QString&)> onEvent;

    void record(const QString& event)
    {
        events << event;
        if (onEvent)
            onEvent(event);
    }
    void clear() { events.clear(); }
};

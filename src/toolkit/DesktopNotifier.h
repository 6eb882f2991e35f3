#pragma once

#include <QString>

// A desktop notification: a short line the desktop shows outside the app's window, for news that
// arrives while the user works elsewhere. Fire and forget: where the desktop has no notification
// service, nothing is shown and nothing fails.
class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    virtual void notify(const QString& summary, const QString& body) = 0;
};

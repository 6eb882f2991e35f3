#pragma once

#include "toolkit/DesktopNotifier.h"

#include <QDBusConnection>

// Notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus), as GNOME, KDE and the notification daemons of other desktops offer it. The
// call is asynchronous, so a missing or slow service never holds up the window.
class FreedesktopNotifier final : public DesktopNotifier {
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    void notify(const QString& summary, const QString& body) override;

private:
    QDBusConnection m_bus;
};

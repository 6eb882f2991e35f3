#pragma once

#include "toolkit/FileChooser.h"

#include <QDBusConnection>
#include <memory>

// The desktop's own file chooser, through xdg-desktop-portal's org.freedesktop.portal.FileChooser
// (GNOME and KDE answer it with their native dialogs). Where no portal answers the call, the
// request goes to `fallback`, so the user always gets a chooser.
class PortalFileChooser final : public FileChooser {
public:
    PortalFileChooser(QDBusConnection bus, std::shared_ptr<FileChooser> fallback);

    // Whether a portal is on the bus, or can be started there.
    static bool portalOnBus(const QDBusConnection& bus);

    std::optional<QUrl> chooseFile(QWidget* parent, const FileChoiceRequest& request) override;

    // What the last chooseFile() went through: "portal" or "fallback" (for the log and tests).
    QString lastRoute() const { return m_lastRoute; }

private:
    enum class Outcome { Chosen, Cancelled, NoPortal };
    Outcome askPortal(QWidget* parent, const FileChoiceRequest& request, QUrl* chosen);

    QDBusConnection m_bus;
    std::shared_ptr<FileChooser> m_fallback;
    QString m_lastRoute;
};

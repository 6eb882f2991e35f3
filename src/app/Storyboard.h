#pragma once

#include "app/AppServices.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <memory>

// The window layout "Main": makes every screen and panel of the app by its identifier, each
// from its Designer form, and hands the controllers the collaborators they need. Copies share
// one record of what was made.
class Storyboard {
public:
    static inline const QString kDashboard = QStringLiteral("Dashboard");
    static inline const QString kDevicesList = QStringLiteral("DevicesListController");
    static inline const QString kSettings = QStringLiteral("SettingsViewController");
    // The record's name for the initial controller, which has no identifier of its own.
    static inline const QString kInitial = QStringLiteral("(initial)");

    explicit Storyboard(AppServices services);

    // The splash screen, with its shipped hand-over delay.
    QWidget* instantiateInitialController(QWidget* parent = nullptr) const;
    // A new controller for `identifier`, or nullptr (and a log line) for an unknown one.
    QWidget* instantiateControllerWithIdentifier(const QString& identifier,
                                                 QWidget* parent = nullptr) const;

    template <typename T> T* instantiate(const QString& identifier, QWidget* parent = nullptr) const
    {
        return qobject_cast<T*>(instantiateControllerWithIdentifier(identifier, parent));
    }

    // How many controllers were made for `identifier` by this storyboard and its copies.
    int instantiationCount(const QString& identifier) const;

    const AppServices& services() const { return *m_services; }

private:
    std::shared_ptr<const AppServices> m_services;
    std::shared_ptr<QHash<QString, int>> m_made;
};

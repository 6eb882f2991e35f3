#include "toolkit/FreedesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus) : m_bus(std::move(bus)) {}

void FreedesktopNotifier::notify(const QString& summary, const QString& body)
{
    if (!m_bus.isConnected())
        return;
    // A server that takes markup in bodies would read a file name's "<" or "&" as markup, and
    // one that does not would show escapes: ask which kind it is first. Without a service the
    // bus answers with an error and nothing more happens.
    const QDBusMessage capabilities = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(capabilities));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [bus = m_bus, summary, body](QDBusPendingCallWatcher* finished) mutable {
                         finished->deleteLater();
                         const QDBusPendingReply<QStringList> reply = *finished;
                         if (reply.isError())
                             return;
                         const bool markup = reply.value().contains(QStringLiteral("body-markup"));
                         QVariantMap hints;
                         // Lets the desktop show the app's name and icon, and group its
                         // notifications.
                         const QString desktopEntry = QGuiApplication::desktopFileName();
                         if (!desktopEntry.isEmpty())
                             hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
                         QDBusMessage call = QDBusMessage::createMethodCall(
                             kService, kPath, kInterface, QStringLiteral("Notify"));
                         call << QCoreApplication::applicationName() // app_name
                              << uint(0)      // replaces_id: a new notification
                              << desktopEntry // app_icon: the icon named after the app
                              << summary << (markup ? body.toHtmlEscaped() : body)
                              << QStringList()     // no actions
                              << hints << int(-1); // expire_timeout: the server's default
                         bus.asyncCall(call);
                     });
}

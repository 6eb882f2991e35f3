#include "app/RememberedDisplay.h"

#include "base/Diagnostics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kIdentifier = QStringLiteral("display/identifier");
const QString kName = QStringLiteral("display/name");
const QString kAddress = QStringLiteral("display/address");
} // namespace

QString RememberedDisplay::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/pellora-companion/last-display.conf");
}

std::optional<RememberedDisplay> RememberedDisplay::load()
{
    if (!QFile::exists(filePath()))
        return std::nullopt;
    // A file of its own, named by path: the application's default settings stay off disk.
    const QSettings settings(filePath(), QSettings::IniFormat);
    const QString identifier = settings.value(kIdentifier).toString();
    if (identifier.isEmpty())
        return std::nullopt;
    RememberedDisplay display{identifier, settings.value(kName).toString(), std::nullopt};
    if (const QString address = settings.value(kAddress).toString(); !address.isEmpty())
        display.address = address;
    return display;
}

void RememberedDisplay::save(const RememberedDisplay& display)
{
    QDir().mkpath(QFileInfo(filePath()).absolutePath());
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.clear();
    settings.setValue(kIdentifier, display.identifier);
    settings.setValue(kName, display.name);
    if (display.address)
        settings.setValue(kAddress, *display.address);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qCWarning(lcApp).noquote() << "Could not remember the display in " + filePath();
}

void RememberedDisplay::forget()
{
    QFile::remove(filePath());
}

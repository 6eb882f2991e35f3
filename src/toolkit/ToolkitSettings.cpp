#include "toolkit/ToolkitSettings.h"

#include <QSettings>

void keepToolkitSettingsOffDisk()
{
    // A character device is no folder: the settings file beneath it can be neither read nor
    // created, and QSettings drops the write without a message.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

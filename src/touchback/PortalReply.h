#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

// The results of the RemoteDesktop portal's Start, as its Response signal carries them (an a{sv}
// as QtDBus hands it over, nested values still as QDBusArgument). Outside input: every field is
// checked for its D-Bus type before it is read, and anything else is left out.

// One ScreenCast stream: its PipeWire node and the monitor it shows, in the desktop's logical
// pixels. Absolute pointer motion is given in the stream's own coordinates.
struct PortalStream {
    quint32 node = 0;
    std::optional<QPoint> position;
    std::optional<QSize> size;

    friend bool operator==(const PortalStream&, const PortalStream&) = default;
};

struct PortalStartResults {
    // The device types granted (1 keyboard, 2 pointer, 4 touchscreen); 0 when absent.
    quint32 devices = 0;
    std::vector<PortalStream> streams;
    // Given by portals of version 2 and later, for the next session of this run.
    std::optional<QString> restoreToken;

    bool pointerGranted() const { return devices & 2u; }
    friend bool operator==(const PortalStartResults&, const PortalStartResults&) = default;
};

PortalStartResults readPortalStartResults(const QVariantMap& results);

// The session handle of CreateSession's results ("session_handle", a string or object path).
std::optional<QString> readPortalSessionHandle(const QVariantMap& results);

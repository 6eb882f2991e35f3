#pragma once

#include "touchback/MouseEventSink.h"
#include "touchback/PortalReply.h"

#include <QPointF>
#include <QStringView>
#include <optional>

// How a desktop's RemoteDesktop portal reads an absolute pointer position: the desktops do not
// agree, so each way is named here and chosen once from the session.
enum class PortalDialect {
    // The portal's documented way (GNOME): one stream per shared monitor, a position counted
    // from the stream's corner within the stream's size, in the pixels the stream's position and
    // size count in.
    StreamLocal,
    // KDE Plasma 5.27: whatever is asked, one stream of the whole workspace; the stream argument
    // is ignored and the stream's origin added to the position, which is in global logical
    // pixels; the stream's size is given in device pixels; a negative position is refused.
    KdeWorkspace,
};

// The dialect of the desktop named by XDG_CURRENT_DESKTOP (a colon-separated list).
PortalDialect portalDialectFor(QStringView currentDesktop);

// Where to send a point of the target monitor: `pixel` is the monitor's device pixel that holds
// the point (already kept on the monitor). Absent when the stream does not show that monitor:
// the portal would refuse the position, or move the pointer onto another monitor.
std::optional<QPointF> portalStreamPosition(PortalDialect dialect, const PortalStream& stream,
                                            const DesktopMonitor& target, QPoint pixel);

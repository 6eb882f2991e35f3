#include "touchback/PortalStreamMapping.h"

#include <QRectF>
#include <QStringList>
#include <algorithm>
#include <cmath>

PortalDialect portalDialectFor(QStringView currentDesktop)
{
    for (QStringView name : currentDesktop.split(u':'))
        if (name.compare(u"KDE", Qt::CaseInsensitive) == 0)
            return PortalDialect::KdeWorkspace;
    return PortalDialect::StreamLocal;
}

std::optional<QPointF> portalStreamPosition(PortalDialect dialect, const PortalStream& stream,
                                            const DesktopMonitor& target, QPoint pixel)
{
    const QSize targetSize = target.geometry.size();
    const QSize streamSize = stream.size.value_or(targetSize);
    if (targetSize.isEmpty() || streamSize.isEmpty())
        return std::nullopt;
    // The logical pixel that holds the device pixel, whole: KWin rounds a fractional position to
    // the nearest pixel, which can be the next one.
    const QRectF logical = target.logicalGeometry();
    const QPointF global = logical.topLeft() + QPointF(std::floor(pixel.x() / target.scale),
                                                       std::floor(pixel.y() / target.scale));

    if (dialect == PortalDialect::KdeWorkspace) {
        // The workspace stream shows every monitor: only its origin counts, and the position
        // must not go below zero.
        const QPointF origin = stream.position.value_or(QPoint());
        const QPointF local = global - origin;
        return QPointF(std::max(0.0, local.x()), std::max(0.0, local.y()));
    }

    // A portal that gives no stream position shows one monitor without saying where: the
    // target's extent is mapped onto the stream's.
    if (!stream.position)
        return QPointF(pixel.x() * double(streamSize.width()) / targetSize.width(),
                       pixel.y() * double(streamSize.height()) / targetSize.height());
    const QRectF shown(QPointF(*stream.position), QSizeF(streamSize));
    if (!shown.contains(global))
        return std::nullopt;
    return global - shown.topLeft();
}

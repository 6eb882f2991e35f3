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
    if (dialect == PortalDialect::KdeWorkspace) {
        // The logical pixel that holds the device pixel, whole: KWin rounds a fractional
        // position to the nearest pixel, which can be the next one.
        const QPointF global =
            target.logicalGeometry().topLeft() +
            QPointF(std::floor(pixel.x() / target.scale), std::floor(pixel.y() / target.scale));
        // The workspace stream shows every monitor: only its origin counts, and the position
        // must not go below zero.
        const QPointF origin = stream.position.value_or(QPoint());
        const QPointF local = global - origin;
        return QPointF(std::max(0.0, local.x()), std::max(0.0, local.y()));
    }

    // The stream is one monitor: the target's extent maps onto the stream's, whatever pixels the
    // stream counts in (logical ones, or device ones in mutter's physical layout). A portal that
    // gives no position shows one monitor without saying where; else the stream must sit at the
    // target's origin, as Qt places it or in device pixels.
    if (stream.position && *stream.position != target.geometry.topLeft() &&
        QPointF(*stream.position) != QPointF(target.geometry.topLeft()) * target.scale)
        return std::nullopt;
    return QPointF(pixel.x() * double(streamSize.width()) / targetSize.width(),
                   pixel.y() * double(streamSize.height()) / targetSize.height());
}

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The application's named images: SVGs under :/images/<name>.svg, drawn at any scale.
namespace NamedImages {
QString path(const QString& name);
bool exists(const QString& name);
// Draws the image stretched over `target`.
void render(const QString& name, QPainter* painter, const QRectF& target);
// A pixmap for `logicalSize` at the given device pixel ratio, crisp at 2x.
QPixmap pixmap(const QString& name, const QSize& logicalSize, qreal devicePixelRatio);
} // namespace NamedImages

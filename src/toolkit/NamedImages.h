#pragma once

#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QLabel;
class QPainter;

// The application's named images: SVGs under :/images/<name>.svg, drawn at any scale.
namespace NamedImages {
QString path(const QString& name);
bool exists(const QString& name);
// The size the image was drawn for (its view box), in logical pixels.
QSize naturalSize(const QString& name);
// Draws the image stretched over `target`.
void render(const QString& name, QPainter* painter, const QRectF& target);
// A pixmap for `logicalSize` at the given device pixel ratio, crisp at 2x.
QPixmap pixmap(const QString& name, const QSize& logicalSize, qreal devicePixelRatio);
// An icon that renders the image afresh for every size and scale asked of it.
QIcon icon(const QString& name);
// Shows the named image in a label: drawn from the vector source for an ImageView, otherwise
// as a pixmap at the label's size and the scale of its screen.
void setImage(QLabel* label, const QString& name);
// The named image a label shows, if it was set with setImage; empty otherwise.
QString imageOf(const QLabel* label);
} // namespace NamedImages

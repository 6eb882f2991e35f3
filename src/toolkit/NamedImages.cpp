#include "NamedImages.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

namespace {
// Renderers are kept: each image is parsed once, on first use.
QSvgRenderer* renderer(const QString& name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, std::make_shared<QSvgRenderer>(NamedImages::path(name)));
    return it->get();
}
} // namespace

QString NamedImages::path(const QString& name)
{
    return QStringLiteral(":/images/%1.svg").arg(name);
}

bool NamedImages::exists(const QString& name) { return QFile::exists(path(name)); }

void NamedImages::render(const QString& name, QPainter* painter, const QRectF& target)
{
    QSvgRenderer* svg = renderer(name);
    if (svg->isValid())
        svg->render(painter, target);
}

QPixmap NamedImages::pixmap(const QString& name, const QSize& logicalSize, qreal devicePixelRatio)
{
    QPixmap pm(logicalSize * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    render(name, &painter, QRectF(QPointF(0, 0), QSizeF(logicalSize)));
    return pm;
}

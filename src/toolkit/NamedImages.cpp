#include "toolkit/NamedImages.h"

#include "toolkit/ImageView.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

namespace {
constexpr char kImageProperty[] = "namedImage";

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

bool NamedImages::exists(const QString& name)
{
    return QFile::exists(path(name));
}

QSize NamedImages::naturalSize(const QString& name)
{
    QSvgRenderer* svg = renderer(name);
    return svg->isValid() ? svg->viewBoxF().size().toSize() : QSize();
}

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

QIcon NamedImages::icon(const QString& name)
{
    return QIcon(path(name));
}

void NamedImages::setImage(QLabel* label, const QString& name)
{
    label->setProperty(kImageProperty, name);
    if (auto* view = qobject_cast<ImageView*>(label)) {
        view->setImageName(name);
        return;
    }
    QSize size = naturalSize(name);
    // A label not laid out yet shows the picture at its own size.
    if (!label->contentsRect().isEmpty())
        size.scale(label->contentsRect().size(), Qt::KeepAspectRatio);
    label->setPixmap(pixmap(name, size, label->devicePixelRatioF()));
}

QString NamedImages::imageOf(const QLabel* label)
{
    return label->property(kImageProperty).toString();
}

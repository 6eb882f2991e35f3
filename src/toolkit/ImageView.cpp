#include "toolkit/ImageView.h"

#include "toolkit/NamedImages.h"

#include <QPainter>

ImageView::ImageView(QWidget* parent) : QLabel(parent) {}

void ImageView::setImageName(const QString& name)
{
    m_imageName = name;
    update();
}

QSize ImageView::sizeHint() const
{
    if (m_imageName.isEmpty())
        return QLabel::sizeHint();
    return NamedImages::naturalSize(m_imageName);
}

void ImageView::paintEvent(QPaintEvent* event)
{
    if (m_imageName.isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QSizeF size = NamedImages::naturalSize(m_imageName);
    size.scale(contentsRect().size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), size);
    target.moveCenter(QRectF(contentsRect()).center());
    NamedImages::render(m_imageName, &painter, target);
}

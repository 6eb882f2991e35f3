#include "toolkit/LayerView.h"

#include "toolkit/NamedImages.h"

#include <QPainter>
#include <QPainterPath>

LayerView::LayerView(QWidget* parent) : QWidget(parent) {}

void LayerView::setContents(const QString& imageName)
{
    m_contents = imageName;
    update();
}

void LayerView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void LayerView::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void LayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    if (m_background.alpha() > 0)
        painter.fillRect(bounds, m_background);
    if (!m_contents.isEmpty())
        NamedImages::render(m_contents, &painter, bounds);
}

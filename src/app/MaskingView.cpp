#include "app/MaskingView.h"

#include "base/Diagnostics.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>

namespace {
// Widgets with an enabled state of their own. A plain QWidget or a label has none here: setting
// one on a container would reach every control nested in it, which must stay untouched.
bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w);
}
} // namespace

MaskingView::MaskingView(QWidget* parent) : QWidget(parent) {}

void MaskingView::setMaskEnabled(bool enabled)
{
    m_maskEnabled = enabled;
    // Qt's own routing then passes over the view and its children, as hitTest() answers.
    setAttribute(Qt::WA_TransparentForMouseEvents, enabled);
}

QWidget* MaskingView::hitTest(const QPoint& point) const
{
    if (m_maskEnabled || !geometry().contains(point))
        return nullptr;
    const QPoint local = point - geometry().topLeft();
    if (QWidget* child = childAt(local))
        return child;
    return const_cast<MaskingView*>(this);
}

void MaskingView::setSubViewsEnabled(bool enabled)
{
    const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (isControl(child))
            child->setEnabled(enabled);
    }
}

void MaskingView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    disableSubViews();
}

void MaskingView::mousePressEvent(QMouseEvent* event)
{
    qCInfo(lcApp).noquote() << "Mouse down";
    event->accept();
}

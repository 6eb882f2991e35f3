#include "toolkit/ToggleSwitch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {
constexpr int kWidth = 46;
constexpr int kHeight = 26;
constexpr int kKnobInset = 3;
constexpr int kDragThreshold = 4;
// 3.2:1 against the toggle bar it sits on (white under 25% #222), as controls need.
const QColor kTrackOff(0x5F, 0x6B, 0x78);

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}
} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_slide.setDuration(140);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_knob = v.toReal();
        update();
    });
    // Follows every change of state, from the user or from code; the action is clicked().
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { slideKnobTo(on ? 1 : 0); });
}

QSize ToggleSwitch::sizeHint() const
{
    return {kWidth, kHeight};
}

void ToggleSwitch::setOnColor(const QColor& color)
{
    m_onColor = color;
    update();
}

QRectF ToggleSwitch::trackRect() const
{
    const QSizeF track(kWidth, kHeight);
    return QRectF(QPointF((width() - track.width()) / 2, (height() - track.height()) / 2), track);
}

qreal ToggleSwitch::knobTravel() const
{
    return trackRect().width() - trackRect().height();
}

void ToggleSwitch::slideKnobTo(qreal target)
{
    m_slide.stop();
    if (!isVisible()) {
        m_knob = target;
        update();
        return;
    }
    m_slide.setStartValue(m_knob);
    m_slide.setEndValue(target);
    m_slide.start();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);

    const QRectF track = trackRect();
    const qreal radius = track.height() / 2;
    // The focus mark is the app's FocusRing, drawn around the whole switch.
    p.setPen(Qt::NoPen);
    p.setBrush(mix(kTrackOff, m_onColor, m_knob));
    p.drawRoundedRect(track, radius, radius);

    const qreal knobSize = track.height() - 2 * kKnobInset;
    // Right to left, "on" is the leading side too: the knob starts at the right.
    const qreal offset = kKnobInset + m_knob * knobTravel();
    const qreal left = layoutDirection() == Qt::RightToLeft ? track.right() - offset - knobSize
                                                            : track.left() + offset;
    const QRectF knob(left, track.top() + kKnobInset, knobSize, knobSize);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(knob.translated(0, 1));
    p.setBrush(isDown() ? QColor(0xF2, 0xF2, 0xF2) : QColor(Qt::white));
    p.drawEllipse(knob);
}

void ToggleSwitch::mousePressEvent(QMouseEvent* event)
{
    m_dragging = false;
    m_pressX = event->position().x();
    m_knobAtPress = m_knob;
    QAbstractButton::mousePressEvent(event);
}

void ToggleSwitch::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    const qreal dx = event->position().x() - m_pressX;
    if (!m_dragging && qAbs(dx) < kDragThreshold)
        return;
    m_dragging = true;
    m_slide.stop();
    const qreal towardsOn = layoutDirection() == Qt::RightToLeft ? -dx : dx;
    m_knob = qBound<qreal>(0, m_knobAtPress + towardsOn / knobTravel(), 1);
    update();
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    setDown(false);
    const bool on = m_knob >= 0.5;
    if (on == isChecked())
        slideKnobTo(on ? 1 : 0); // let go on the same side: back into place, no action
    else
        finishUserChange(on);
    event->accept();
}

void ToggleSwitch::keyPressEvent(QKeyEvent* event)
{
    const bool forward = layoutDirection() == Qt::LeftToRight;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) {
        const bool on = (event->key() == Qt::Key_Right) == forward;
        if (on != isChecked())
            finishUserChange(on);
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ToggleSwitch::finishUserChange(bool on)
{
    setChecked(on);
    emit clicked(on);
}

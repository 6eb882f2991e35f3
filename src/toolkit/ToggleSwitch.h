#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

// An on/off switch: a knob sliding in a rounded track. A change made by the user (click, drag
// of the knob, Space, Left/Right) emits clicked(bool); connect to that for the action.
// setChecked() from code moves the knob and emits only toggled(), which no action listens to.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor onColor READ onColor WRITE setOnColor)
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QColor onColor() const { return m_onColor; }
    void setOnColor(const QColor& color);

    // Where the knob is drawn: 0 is off, 1 is on (in between while it slides).
    qreal knobPosition() const { return m_knob; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void slideKnobTo(qreal target);
    void finishUserChange(bool on);
    QRectF trackRect() const;
    qreal knobTravel() const;

    QColor m_onColor{0xCC, 0x73, 0x4D};
    qreal m_knob = 0;
    QVariantAnimation m_slide;
    // A press that moved further than a few pixels is a drag of the knob, not a click.
    bool m_dragging = false;
    qreal m_pressX = 0;
    qreal m_knobAtPress = 0;
};

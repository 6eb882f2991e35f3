#pragma once

#include <QWidget>

// A view that makes its region of the window inert: the controls placed directly inside it are
// disabled whenever it draws, a press on the view itself goes no further, and with the mask on
// neither the view nor anything inside it takes part in hit-testing, so presses go to whatever
// lies behind it.
class MaskingView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool maskEnabled READ maskEnabled WRITE setMaskEnabled)
public:
    explicit MaskingView(QWidget* parent = nullptr);

    bool maskEnabled() const { return m_maskEnabled; }
    void setMaskEnabled(bool enabled);

    // The view that a press at `point` (in the parent's coordinates) lands on: nullptr with the
    // mask on or outside the view, else the deepest child there, else the view itself.
    QWidget* hitTest(const QPoint& point) const;

    void disableSubViews() { setSubViewsEnabled(false); }
    void enableSubViews() { setSubViewsEnabled(true); }
    // Sets the enabled state of each direct child that is a control; labels and plain views
    // are skipped, and nothing deeper is visited.
    void setSubViewsEnabled(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_maskEnabled = false;
};

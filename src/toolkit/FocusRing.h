#pragma once

#include <QColor>
#include <QFocusFrame>

// The one focus mark of the app: a ring drawn around whichever control has the keyboard focus,
// outside its bounds, so it never covers the control's own text. Styles draw their focus marks
// inside a control (a grey box over a button's text) or, with a style sheet, not at all; the
// app's style draws none and this ring follows the focus instead. It sits in the control's
// window, above everything, so no panel around the control clips it (the app's style says so).
// Tracks the focus of the whole application once installed, so controls added later get it too.
class FocusRing : public QFocusFrame {
    Q_OBJECT
public:
    static void install();
    // The ring's colour; item views draw their focused row's mark in it.
    static QColor color();
    static constexpr int kWidth = 2;
    static constexpr int kGap = 1; // between the control and the ring

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRing(QWidget* parent = nullptr);
    void follow(QWidget* widget);
};

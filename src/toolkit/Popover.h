#pragma once

#include <QElapsedTimer>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QRect>

// A controller's view shown in a popup window next to an anchor: a rectangle of a view, in that
// view's coordinates. The popup prefers the given edge of the anchor and takes the opposite one
// when the screen has no room there. Like any Qt::Popup it closes as soon as the user works
// elsewhere (a click outside it, another window, Escape); the controller inside lives on.
// Presenting it moves the keyboard focus into the controller (its focus proxy, or its first
// control in tab order); closing it gives the focus back to where it was in the window, or to the
// anchor when that control is hidden by then.
class Popover : public QFrame {
    Q_OBJECT
public:
    // Shows `controller` anchored to `rect` of `view`. The first presentation wraps the
    // controller in a popover that takes over its parent (so whoever owned the controller owns
    // the popover); later ones reuse that popover. Returns it.
    static Popover* present(QWidget* controller, const QRect& rect, QWidget* view,
                            Qt::Edge preferredEdge);
    // The popover holding `controller`, or nullptr if it was never presented.
    static Popover* of(const QWidget* controller);
    // The popovers now shown whose anchor sits in `window`.
    static QList<Popover*> shownIn(const QWidget* window);

    QWidget* controller() const { return m_controller; }
    QWidget* anchorView() const { return m_anchorView; }
    QRect anchorRect() const { return m_anchorRect; }
    Qt::Edge preferredEdge() const { return m_preferredEdge; }
    // The anchor's edge the popover was placed at by the last presentation.
    Qt::Edge shownEdge() const { return m_shownEdge; }

    // Where a popover of `size` goes for an anchor at `anchor` (global coordinates) on a screen
    // whose usable area is `screen`; also tells which edge it ended up at.
    static QRect placement(const QSize& size, const QRect& anchor, const QRect& screen,
                           Qt::Edge preferredEdge, Qt::Edge* shownEdge = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Popover(QWidget* controller, QWidget* parent);
    ~Popover() override;
    void moveFocusIn();

    QWidget* m_controller;
    QPointer<QWidget> m_anchorView;
    QRect m_anchorRect;
    Qt::Edge m_preferredEdge = Qt::TopEdge;
    Qt::Edge m_shownEdge = Qt::TopEdge;
    // Since a choice list inside last closed.
    QElapsedTimer m_listClosed;
};

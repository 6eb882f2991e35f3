#include "toolkit/Popover.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {
QList<QPointer<Popover>>& livePopovers()
{
    static QList<QPointer<Popover>> list;
    return list;
}

constexpr int kGap = 6; // between the anchor and the popover
constexpr int kBorder = 1;

Qt::Edge opposite(Qt::Edge edge)
{
    switch (edge) {
    case Qt::TopEdge:
        return Qt::BottomEdge;
    case Qt::BottomEdge:
        return Qt::TopEdge;
    case Qt::LeftEdge:
        return Qt::RightEdge;
    case Qt::RightEdge:
        return Qt::LeftEdge;
    }
    return edge;
}

QRect besideEdge(const QSize& size, const QRect& anchor, Qt::Edge edge)
{
    // Centred on the anchor along the edge it sits on.
    const int x = anchor.x() + (anchor.width() - size.width()) / 2;
    const int y = anchor.y() + (anchor.height() - size.height()) / 2;
    switch (edge) {
    case Qt::TopEdge:
        return QRect(QPoint(x, anchor.top() - kGap - size.height()), size);
    case Qt::BottomEdge:
        return QRect(QPoint(x, anchor.bottom() + 1 + kGap), size);
    case Qt::LeftEdge:
        return QRect(QPoint(anchor.left() - kGap - size.width(), y), size);
    case Qt::RightEdge:
        return QRect(QPoint(anchor.right() + 1 + kGap, y), size);
    }
    return QRect(anchor.topLeft(), size);
}

// Slides the rectangle along the edge it sits on so that it stays on the screen.
QRect keepOnScreen(QRect r, const QRect& screen)
{
    if (r.right() > screen.right())
        r.moveRight(screen.right());
    if (r.left() < screen.left())
        r.moveLeft(screen.left());
    if (r.bottom() > screen.bottom())
        r.moveBottom(screen.bottom());
    if (r.top() < screen.top())
        r.moveTop(screen.top());
    return r;
}
} // namespace

Popover::Popover(QWidget* controller, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_controller(controller)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAccessibleName(controller->accessibleName().isEmpty() ? controller->windowTitle()
                                                             : controller->accessibleName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
    layout->setSpacing(0);
    controller->setParent(this);
    layout->addWidget(controller);
    controller->show();
    // The focus moved in as the popover opened, before the window system made it the focus
    // window; a screen reader says the window as that happens and would not repeat the
    // control, so it is told again afterwards (queued: Qt tells of the window after this).
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (!window || window != windowHandle())
            return;
        QTimer::singleShot(0, this, [this] {
            if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
                QAccessibleEvent focused(focus, QAccessible::Focus);
                QAccessible::updateAccessibility(&focused);
            }
        });
    });
    for (QComboBox* combo : controller->findChildren<QComboBox*>())
        combo->view()->parentWidget()->installEventFilter(this);
    livePopovers().append(this);
}

Popover::~Popover()
{
    livePopovers().removeAll(this);
    livePopovers().removeAll(nullptr);
}

QList<Popover*> Popover::shownIn(const QWidget* window)
{
    QList<Popover*> shown;
    for (Popover* popover : livePopovers()) {
        if (popover && popover->isVisible() && popover->m_anchorView &&
            popover->m_anchorView->window() == window)
            shown.append(popover);
    }
    return shown;
}

void Popover::moveFocusIn()
{
    QWidget* target = m_controller->focusProxy() ? m_controller : nullptr;
    for (QWidget* w = m_controller->nextInFocusChain(); !target && w && w != m_controller;
         w = w->nextInFocusChain()) {
        if (m_controller->isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            target = w;
    }
    if (target)
        target->setFocus(Qt::PopupFocusReason);
}

Popover* Popover::of(const QWidget* controller)
{
    if (!controller)
        return nullptr;
    auto* popover = qobject_cast<Popover*>(controller->parentWidget());
    return popover && popover->m_controller == controller ? popover : nullptr;
}

Popover* Popover::present(QWidget* controller, const QRect& rect, QWidget* view,
                          Qt::Edge preferredEdge)
{
    Popover* popover = of(controller);
    if (!popover)
        popover = new Popover(controller, controller->parentWidget());
    popover->m_anchorView = view;
    popover->m_anchorRect = rect;
    popover->m_preferredEdge = preferredEdge;

    popover->adjustSize();
    const QRect anchor(view->mapToGlobal(rect.topLeft()), rect.size());
    QScreen* screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const QRect placed = placement(popover->size(), anchor, screen->availableGeometry(),
                                   preferredEdge, &popover->m_shownEdge);
    popover->move(placed.topLeft());
    popover->show();
    popover->raise();
    // A popup takes the keyboard with its grab. On Wayland, activation is for top-level
    // windows, so asking for it does nothing for a popup, and Qt 6.4's request reads the focus
    // window's platform window without checking it: the app crashed there on GNOME while
    // popovers opened in quick succession.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        popover->activateWindow();
    popover->moveFocusIn();
    return popover;
}

QRect Popover::placement(const QSize& size, const QRect& anchor, const QRect& screen,
                         Qt::Edge preferredEdge, Qt::Edge* shownEdge)
{
    const bool vertical = preferredEdge == Qt::TopEdge || preferredEdge == Qt::BottomEdge;
    // Room along the axis the edge works on; the other axis is handled by sliding.
    auto fits = [&](const QRect& r) {
        return vertical ? r.top() >= screen.top() && r.bottom() <= screen.bottom()
                        : r.left() >= screen.left() && r.right() <= screen.right();
    };
    Qt::Edge edge = preferredEdge;
    QRect r = besideEdge(size, anchor, edge);
    if (!fits(r)) {
        const QRect flipped = besideEdge(size, anchor, opposite(edge));
        if (fits(flipped)) {
            edge = opposite(edge);
            r = flipped;
        }
    }
    if (shownEdge)
        *shownEdge = edge;
    return keepOnScreen(r, screen);
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide)
        m_listClosed.start();
    return QFrame::eventFilter(watched, event);
}

void Popover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // A choice list that Escape closed hands the key on to its combo box a moment later,
        // and so up to here: it was the list's. The user's own keys come from the window system.
        if (!event->spontaneous() && m_listClosed.isValid() && m_listClosed.elapsed() < 500) {
            event->accept();
            return;
        }
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    QPointer<QWidget> anchor = m_anchorView;
    if (!anchor)
        return;
    // The popup held the pointer, so the anchor never heard it leave and would keep its hover
    // look.
    if (anchor->testAttribute(Qt::WA_UnderMouse) &&
        !anchor->rect().contains(anchor->mapFromGlobal(QCursor::pos()))) {
        anchor->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(anchor, &leave);
        anchor->update();
    }
    // Once Qt has given the window its focus back: the control that had it may have been hidden
    // meanwhile (the connect button, once paired); the anchor takes it then. A focus now in
    // another window (the next popover) stays there.
    QTimer::singleShot(0, anchor, [anchor] {
        QWidget* focus = QApplication::focusWidget();
        if (focus && (focus->window() != anchor->window() || focus->isVisible()))
            return;
        if (anchor->isVisible() && anchor->isEnabled())
            anchor->setFocus(Qt::PopupFocusReason);
    });
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

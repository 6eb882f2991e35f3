#include "toolkit/FocusRing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPointer>

namespace {
// Controls that take the focus from the keyboard. A window or a plain container holding the
// focus gets no ring.
bool wantsRing(const QWidget* w)
{
    // A hidden control may hold its window's focus for a moment: no ring where it was.
    return w && !w->isWindow() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
           (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractItemView*>(w));
}
} // namespace

FocusRing::FocusRing(QWidget* parent) : QFocusFrame(parent) {}

void FocusRing::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Made when a control first wants it, then moved from control to control; it lives inside
    // the window of the control it marks, and goes with that window.
    static QPointer<FocusRing> ring;
    auto follow = [](QWidget* now) {
        if (!ring && !wantsRing(now))
            return;
        if (!ring) {
            ring = new FocusRing(now->parentWidget());
            ring->setObjectName(QStringLiteral("focusRing"));
        }
        ring->follow(now);
    };
    QObject::connect(qApp, &QApplication::focusChanged, qApp,
                     [follow](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

QColor FocusRing::color()
{
    // Dark orange: at least 3:1 against the white and the grey-blue panels it sits on.
    return QColor(0xA9, 0x58, 0x3A);
}

void FocusRing::follow(QWidget* widget)
{
    if (!wantsRing(widget)) {
        setWidget(nullptr);
        hide();
        return;
    }
    setWidget(widget);
    show();
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (!widget())
        return;
    // Around the control; where the window ends first (a list filling a popover), on the
    // control's own edge instead, so every side of the mark stays visible.
    QRect ring = rect();
    if (QWidget* host = parentWidget())
        ring &= host->rect().translated(-pos());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color(), kWidth));
    p.setBrush(Qt::NoBrush);
    const qreal half = kWidth / 2.0;
    p.drawRoundedRect(QRectF(ring).adjusted(half, half, -half, -half), 6, 6);
}

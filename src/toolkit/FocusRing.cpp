#include "FocusRing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

namespace {
// The frame's own style only sets how far outside the control it reaches.
class RingStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return FocusRing::kWidth + FocusRing::kGap;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Controls that take the focus from the keyboard. A window or a plain container holding the
// focus gets no ring.
bool wantsRing(const QWidget* w)
{
    return w && !w->isWindow() && (w->focusPolicy() & Qt::TabFocus) &&
           (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractItemView*>(w));
}
} // namespace

FocusRing::FocusRing(QWidget* parent) : QFocusFrame(parent)
{
    auto* style = new RingStyle;
    style->setParent(this);
    setStyle(style);
}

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
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color(), kWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal half = kWidth / 2.0;
    const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
    p.drawRoundedRect(ring, 6, 6);
}

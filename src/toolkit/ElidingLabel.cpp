#include "toolkit/ElidingLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Without this, a long text would widen the layout it sits in instead of being cut.
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

void ElidingLabel::setText(const QString& text)
{
    if (text == this->text())
        return;
    QLabel::setText(text);
    // Measured when painted, not here: a list refills thousands of rows, most of them out of
    // view, and measuring each would hold the window up.
    setToolTip(QString());
}

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

// One line of any length: only the height counts, and it needs no measuring of the text, so a
// long list refilled at once lays its rows out quickly.
QSize ElidingLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {margin() * 2 + margins.left() + margins.right(),
            fontMetrics().height() + margin() * 2 + margins.top() + margins.bottom()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    return sizeHint();
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    const QString shown = shownText();
    setToolTip(shown != text() ? text() : QString());
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

bool ElidingLabel::event(QEvent* event)
{
    // Also for a label not painted since its text or width changed.
    if (event->type() == QEvent::ToolTip)
        setToolTip(isElided() ? text() : QString());
    return QLabel::event(event);
}

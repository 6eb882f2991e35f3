#include "upload/ElidedNameLabel.h"

#include <QPainter>
#include <QStyle>

ElidedNameLabel::ElidedNameLabel(const QString& name, QWidget* parent) : QLabel(parent)
{
    // A file name is outside text: never markup.
    setTextFormat(Qt::PlainText);
    setText(name);
    setToolTip(name);
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString ElidedNameLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void ElidedNameLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine,
                          palette(), isEnabled(), shownText(), foregroundRole());
}

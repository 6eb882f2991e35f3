#include "toolkit/AppTheme.h"

#include "toolkit/FocusRing.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

namespace {
// Fusion, without its focus marks: the FocusRing draws one outside each control instead.
class AppStyle final : public QProxyStyle {
public:
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void polish(QPalette& palette) override { palette = AppTheme::palette(); }

    // Where the FocusRing goes: outside the control, over the panels around it.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin)
            return FocusRing::kWidth + FocusRing::kGap;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        if (hint == SH_FocusFrame_AboveWidget)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};
} // namespace

QPalette AppTheme::palette()
{
    const QColor text(0x22, 0x2F, 0x3C);
    const QColor window(0xF7, 0xF8, 0xFA);
    const QColor base(Qt::white);
    const QColor button(0xEE, 0xF0, 0xF3);
    const QColor highlight(0xF6, 0xE6, 0xDE);
    const QColor disabledText(0x6B, 0x75, 0x80);

    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor fg = disabled ? disabledText : text;
        p.setColor(group, QPalette::WindowText, fg);
        p.setColor(group, QPalette::Text, fg);
        p.setColor(group, QPalette::ButtonText, fg);
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::Light, Qt::white);
        p.setColor(group, QPalette::Midlight, QColor(0xE2, 0xE5, 0xE9));
        p.setColor(group, QPalette::Mid, QColor(0xC5, 0xCB, 0xD3));
        p.setColor(group, QPalette::Dark, QColor(0x8A, 0x97, 0xA5));
        p.setColor(group, QPalette::Shadow, QColor(0x4A, 0x55, 0x60));
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, text);
        p.setColor(group, QPalette::Link, QColor(0x9A, 0x4E, 0x30));
        p.setColor(group, QPalette::LinkVisited, QColor(0x7A, 0x3E, 0x26));
        p.setColor(group, QPalette::ToolTipBase, QColor(0x34, 0x49, 0x5E));
        p.setColor(group, QPalette::ToolTipText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
        p.setColor(group, QPalette::NoRole, window);
    }
    return p;
}

void AppTheme::apply()
{
    QApplication::setStyle(new AppStyle);
    QApplication::setPalette(palette());
    FocusRing::install();
}

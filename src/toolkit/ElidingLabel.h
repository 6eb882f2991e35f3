#pragma once

#include <QLabel>

// A one-line plain-text label that shows as much of its text as fits and ends it with "…" when
// it is cut; text() stays the whole text. While the text is cut, its tool tip is the whole text
// (set as it is painted, and when a tool tip is asked for).
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    // Hides QLabel::setText, which is no virtual: set the text through this type.
    void setText(const QString& text);

    // The text as it is painted now, and whether that is cut.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

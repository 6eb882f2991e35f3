#pragma once

#include <QLabel>

// A file name on one line that, when it does not fit, loses its middle to an ellipsis: the start
// and the extension stay, which is what tells two files apart. The whole name stays the label's
// text, its tooltip and its accessible name.
class ElidedNameLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedNameLabel(const QString& name, QWidget* parent = nullptr);

    // What is drawn at the current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A view that draws like a backing layer: a background colour, a corner radius and a picture
// (a named image, stretched over the bounds) set from code.
class LayerView : public QWidget {
    Q_OBJECT
public:
    explicit LayerView(QWidget* parent = nullptr);

    // The named image shown as the layer's contents; empty for none.
    void setContents(const QString& imageName);
    QString contents() const { return m_contents; }

    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }

    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_contents;
    QColor m_background = Qt::transparent;
    qreal m_cornerRadius = 0;
};

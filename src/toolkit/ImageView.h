#pragma once

#include <QLabel>
#include <QString>

// An image view that shows a named image, drawn from its vector source at whatever scale the
// screen has, fitted into the bounds with its aspect ratio kept. It is a QLabel, so code that
// only knows a label can still give it a pixmap (NamedImages::setImage picks the crisp way).
class ImageView : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName)
public:
    explicit ImageView(QWidget* parent = nullptr);

    // The named image to show; empty shows the label's own pixmap or text.
    void setImageName(const QString& name);
    QString imageName() const { return m_imageName; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_imageName;
};

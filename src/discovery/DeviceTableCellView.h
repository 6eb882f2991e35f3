#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>

namespace Ui {
class DeviceTableCellView;
}

// One row of the device list, made from the form "DeviceTableCellView": the connection mark,
// the device's display name and its identifier. The labels show device text as plain text.
class DeviceTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit DeviceTableCellView(QWidget* parent = nullptr);
    ~DeviceTableCellView() override;

    QLabel* conectedImageView() const;
    QLabel* deviceNameLabel() const;
    QLabel* deviceIPLabel() const;

    // Shows a named image as the connection mark ("connectedChain" or "radioIcon").
    void setConnectionImage(const QString& imageName);
    QString connectionImage() const;

private:
    void awakeFromNib();

    std::unique_ptr<Ui::DeviceTableCellView> m_ui;
};

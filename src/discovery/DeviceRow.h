#pragma once

#include "discovery/DeviceTable.h"
#include "toolkit/ElidingLabel.h"

#include <QLabel>
#include <QWidget>
#include <memory>

namespace Ui {
class DeviceRow;
}

// One row of the device list, made from the form "DeviceRow": the connection mark,
// the device's display name and its identifier. The labels show device text as plain text.
// A name too long for the row ends in "…", with the whole name as its tool tip. Screen readers
// hear the row as its name, then (when the row shows it cut) the whole name again, the
// identifier and whether it is connected.
class DeviceRow : public QWidget, public AccessibleCell {
    Q_OBJECT
public:
    explicit DeviceRow(QWidget* parent = nullptr);
    ~DeviceRow() override;

    QLabel* conectedImageView() const;
    ElidingLabel* deviceNameLabel() const;
    QLabel* deviceIPLabel() const;

    // Shows a named image as the connection mark ("connectedChain" or "radioIcon").
    void setConnectionImage(const QString& imageName);
    QString connectionImage() const;

    // AccessibleCell
    QString accessibleCellName() const override;
    QString accessibleCellDescription() const override;

private:
    void awakeFromNib();

    std::unique_ptr<Ui::DeviceRow> m_ui;
};

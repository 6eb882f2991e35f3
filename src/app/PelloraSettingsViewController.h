#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class PelloraSettingsViewController;
}
class QComboBox;

// The settings panel: a frame rate and a resolution for casting. The choices live only in this
// controller, which the dashboard keeps, so they survive closing the panel; nothing reads them.
class PelloraSettingsViewController : public QWidget {
    Q_OBJECT
public:
    explicit PelloraSettingsViewController(QWidget* parent = nullptr);
    ~PelloraSettingsViewController() override;

    QComboBox* fpsButton() const;
    QComboBox* sessionPresentButton() const;

    // Fills the panel; the layout's own items are replaced.
    void initUI();

private:
    void viewDidLoad() { initUI(); }

    std::unique_ptr<Ui::PelloraSettingsViewController> ui;
};

#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class SettingsPanel;
}
class QComboBox;
class TouchScreenChoice;

// The settings panel: a frame rate and a resolution for casting, and the monitor that touches
// land on. The choices live only in memory for the run: the first two in this controller, which
// the dashboard keeps, so they survive closing the panel (nothing reads them); the touch screen
// in the TouchScreenChoice that the touch path follows.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    // Without touchScreens the touch screen choice is not offered.
    explicit SettingsPanel(std::shared_ptr<TouchScreenChoice> touchScreens = {},
                           QWidget* parent = nullptr);
    ~SettingsPanel() override;

    QComboBox* fpsButton() const;
    QComboBox* sessionPresentButton() const;
    QComboBox* touchScreenButton() const;

    // Fills the panel; the layout's own items are replaced.
    void initUI();

private:
    void populate();
    void listTouchScreens();

    std::unique_ptr<Ui::SettingsPanel> ui;
    std::shared_ptr<TouchScreenChoice> m_touchScreens;
};

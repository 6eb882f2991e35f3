#pragma once

#include "Storyboard.h"

#include <QWidget>
#include <chrono>
#include <memory>

namespace Ui {
class SplashScreenViewController;
}

// The splash screen. Once its view is loaded it waits the hand-over delay, then puts the
// dashboard into its window in its place.
class SplashScreenViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHandOverDelay{2000};

    SplashScreenViewController(Storyboard storyboard, std::chrono::milliseconds handOverDelay,
                               QWidget* parent = nullptr);
    ~SplashScreenViewController() override;

signals:
    // After the dashboard took the splash screen's place.
    void handedOver(QWidget* dashboard);

private:
    void viewDidLoad();
    void handOver();

    std::unique_ptr<Ui::SplashScreenViewController> ui;
    Storyboard m_storyboard;
    std::chrono::milliseconds m_handOverDelay;
};

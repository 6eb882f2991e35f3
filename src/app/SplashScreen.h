#pragma once

#include "app/Storyboard.h"

#include <QWidget>
#include <chrono>
#include <memory>

namespace Ui {
class SplashScreen;
}

// The splash screen. Once its view is loaded it waits the hand-over delay, then puts the
// dashboard into its window in its place.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHandOverDelay{2000};

    SplashScreen(Storyboard storyboard, std::chrono::milliseconds handOverDelay,
                 QWidget* parent = nullptr);
    ~SplashScreen() override;

signals:
    // After the dashboard took the splash screen's place.
    void handedOver(QWidget* dashboard);

private:
    void viewDidLoad();
    void handOver();

    std::unique_ptr<Ui::SplashScreen> ui;
    Storyboard m_storyboard;
    std::chrono::milliseconds m_handOverDelay;
};

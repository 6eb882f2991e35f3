#pragma once

#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

namespace Ui {
class SplashScreen;
}

// The splash screen. Once its view is loaded it waits the hand-over delay, then puts the
// dashboard, made then, into its window in its place.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHandOverDelay{2000};
    using DashboardFactory = std::function<QWidget*()>;

    SplashScreen(std::chrono::milliseconds handOverDelay, DashboardFactory makeDashboard,
                 QWidget* parent = nullptr);
    ~SplashScreen() override;

signals:
    // After the dashboard took the splash screen's place.
    void handedOver(QWidget* dashboard);

private:
    void handOver();

    std::unique_ptr<Ui::SplashScreen> ui;
    std::chrono::milliseconds m_handOverDelay;
    DashboardFactory m_makeDashboard;
};

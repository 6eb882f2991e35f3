#include "app/SplashScreen.h"

#include "app/MainWindow.h"
#include "base/Diagnostics.h"
#include "toolkit/NamedFonts.h"
#include "ui_SplashScreen.h"

#include <QTimer>

SplashScreen::SplashScreen(std::chrono::milliseconds handOverDelay, DashboardFactory makeDashboard,
                           QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::SplashScreen>()), m_handOverDelay(handOverDelay),
      m_makeDashboard(std::move(makeDashboard))
{
    ui->setupUi(this);
    ui->mainTitleLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 20));
    ui->subTitleLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-ExtraLight"), 20));
    // Counted from now, the moment the view is loaded; the timer lives as long as the splash.
    // Precise: a coarse timer may fire up to 5% early, and the splash must show its full time.
    QTimer::singleShot(m_handOverDelay, Qt::PreciseTimer, this, &SplashScreen::handOver);
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::handOver()
{
    MainWindow* window = MainWindow::of(this);
    if (!window) {
        qCWarning(lcApp) << "The splash screen is not in the main window; nothing to hand over";
        return;
    }
    QWidget* dashboard = m_makeDashboard();
    if (!dashboard)
        return;
    window->setContent(dashboard);
    emit handedOver(dashboard);
}

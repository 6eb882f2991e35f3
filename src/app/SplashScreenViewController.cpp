#include "SplashScreenViewController.h"

#include "Diagnostics.h"
#include "MainWindow.h"
#include "NamedFonts.h"
#include "ui_SplashScreenViewController.h"

#include <QTimer>

SplashScreenViewController::SplashScreenViewController(Storyboard storyboard,
                                                       std::chrono::milliseconds handOverDelay,
                                                       QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::SplashScreenViewController>()),
      m_storyboard(std::move(storyboard)), m_handOverDelay(handOverDelay)
{
    ui->setupUi(this);
    viewDidLoad();
}

SplashScreenViewController::~SplashScreenViewController() = default;

void SplashScreenViewController::viewDidLoad()
{
    ui->mainTitleLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 20));
    ui->subTitleLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-ExtraLight"), 20));
    // Counted from now, the moment the view is loaded; the timer lives as long as the splash.
    // Precise: a coarse timer may fire up to 5% early, and the splash must show its full time.
    QTimer::singleShot(m_handOverDelay, Qt::PreciseTimer, this,
                       &SplashScreenViewController::handOver);
}

void SplashScreenViewController::handOver()
{
    MainWindow* window = MainWindow::of(this);
    if (!window) {
        qCWarning(lcApp) << "The splash screen is not in the main window; nothing to hand over";
        return;
    }
    QWidget* dashboard = m_storyboard.instantiateControllerWithIdentifier(Storyboard::kDashboard);
    if (!dashboard)
        return;
    window->setContentViewController(dashboard);
    emit handedOver(dashboard);
}

// Takes PNG screenshots of the splash, the dashboard in each pairing state and both popovers,
// grabbed from the screen so that popup windows show as they would for a user.
//   pellora-screenshots <dir>                 drives the screens itself
//   pellora-screenshots --dark-desktop <dir>  the same under a dark desktop palette
//   pellora-screenshots --grab-screen <file>  grabs the whole X screen (e.g. the running app)
// The screens are in the language the environment names (LANGUAGE, LC_ALL, LANG).
#include "DarkSystemPalette.h"
#include "Doubles.h"
#include "app/ApplicationLook.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "app/SplashScreen.h"
#include "app/Translations.h"
#include "discovery/DeviceListPanel.h"
#include "discovery/DeviceTable.h"
#include "toolkit/NamedFonts.h"
#include "toolkit/NamedImages.h"
#include "toolkit/Popover.h"
#include "toolkit/ToggleSwitch.h"
#include "upload/DragDropView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QTimer>

namespace {
QString g_outDir;
bool g_allSaved = true;

// The window and any popover shown above it, with a margin.
void shoot(const QString& name, MainWindow& window)
{
    QTest::qWait(250);
    QRect area = window.frameGeometry();
    bool popup = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible()) {
            area |= top->frameGeometry();
            popup = true;
        }
    }
    if (popup)
        area.adjust(-16, -16, 16, 16);
    QScreen* screen = window.screen();
    area &= screen->geometry();
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString file = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    if (!shot.save(file)) {
        g_allSaved = false;
        QTextStream(stderr) << "Could not save " << file << '\n';
        return;
    }
    QTextStream(stdout) << file << '\n';
}

template <typename T> T* outlet(QWidget* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

// The displays on the screenshots' network; the addresses are from the documentation range.
const QStringList kShowroom{QStringLiteral("Quillet|Meeting Room Panel|C000020A"),
                            QStringLiteral("Orvanta-Pro|Lobby Display|C000020B")};

// A user's click on a row of the device list, through the popover's window.
void clickDeviceRow(DeviceListPanel* list, int row)
{
    DeviceTable* table = list->devicesTableView();
    const QPoint centre = table->visualRect(table->model()->index(row, 0)).center();
    QWidget* window = table->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      table->viewport()->mapTo(window, centre));
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--grab-screen")
        return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[2]))
                   ? 0
                   : 1;
    int next = 1;
    if (argc > next && QByteArray(argv[next]) == "--dark-desktop") {
        // The app keeps its own look; the shots show that it does.
        QApplication::setPalette(darkSystemPalette());
        ++next;
    }
    g_outDir = argc > next ? QString::fromLocal8Bit(argv[next]) : QStringLiteral(".");
    QDir().mkpath(g_outDir);
    applyApplicationLook();
    // In the language the environment names (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), as the app.
    installTranslations();

    AppDoubles doubles;
    AppServices services = doubles.services();
    services.makeServiceBrowser = [] {
        return std::make_unique<ListedServiceBrowser>(kShowroom);
    };
    MainWindow window;
    // Room above the window, so the popovers can take the edge they prefer.
    window.move(160, 360);
    window.setContent(new SplashScreen(
        std::chrono::hours(1), [services]() -> QWidget* { return makeDashboard(services); }));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    shoot(QStringLiteral("splash"), window);

    auto* dashboard = makeDashboard(services);
    window.setContent(dashboard);
    shoot(QStringLiteral("dashboard-unpaired"), window);

    dashboard->pairWith(QStringLiteral("192.0.2.10"), QStringLiteral("C000020A"),
                        QStringLiteral("Meeting Room Panel"));
    shoot(QStringLiteral("dashboard-paired"), window);

    auto* upload = dashboard->fileUploadView();
    auto* arrow = dashboard->findChild<QLabel*>(QStringLiteral("uploadArrowImage"));
    upload->setContents(QStringLiteral("fileUploadGridActive"));
    NamedImages::setImage(arrow, QStringLiteral("uploadArrowActive"));
    shoot(QStringLiteral("dashboard-drag-over"), window);
    upload->setContents(QStringLiteral("fileUploadGrid"));
    NamedImages::setImage(arrow, QStringLiteral("uploadArrow"));

    // The cast start's alert, as the real modal presenter shows it.
    ModalAlertPresenter modal;
    AlertPresenter::install(&modal);
    QTimer::singleShot(300, &window, [&window] {
        shoot(QStringLiteral("alert-touchback-enabled"), window);
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    outlet<QAbstractButton>(dashboard, "castButton")->click();
    AlertPresenter::install(&doubles.alerts);
    shoot(QStringLiteral("dashboard-casting"), window);
    outlet<QAbstractButton>(dashboard, "castButton")->click();

    outlet<ToggleSwitch>(dashboard, "hdmiTouchSwitch")->click();
    shoot(QStringLiteral("dashboard-switch-on"), window);
    outlet<ToggleSwitch>(dashboard, "hdmiTouchSwitch")->click();

    outlet<QAbstractButton>(dashboard, "settingsIcon")->click();
    shoot(QStringLiteral("popover-settings"), window);
    Popover::of(dashboard->settingsPanel())->close();

    outlet<QAbstractButton>(dashboard, "devicesListIcon")->click();
    DeviceListPanel* list = dashboard->deviceListPanel();
    const int devices = int(kShowroom.size());
    if (!QTest::qWaitFor(
            [list, devices] { return list->devicesTableView()->rowCount() == devices; }, 5000)) {
        QTextStream(stderr) << "The device list did not fill\n";
        return 1;
    }
    // The paired device, picked as a user does.
    clickDeviceRow(list, 0);
    shoot(QStringLiteral("popover-devices"), window);
    Popover::of(dashboard->deviceListPanel())->close();

    dashboard->unpair();
    shoot(QStringLiteral("dashboard-disconnected"), window);
    return g_allSaved ? 0 : 1;
}

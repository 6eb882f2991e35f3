#include "AppUnderTest.h"

#include "Journal.h"
#include "app/AppServices.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "app/SettingsPanel.h"
#include "discovery/DeviceListPanel.h"
#include "discovery/DeviceTable.h"
#include "upload/DragDropView.h"
#include "upload/UploadProgressView.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace chaos {

AppUnderTest::AppUnderTest() = default;
AppUnderTest::~AppUnderTest() = default;

bool AppUnderTest::start()
{
    // The composition root's parts, with a heartbeat of 250 ms so that minutes hold many.
    AppServices services = defaultAppServices();
    services.makeHeartbeat = realHeartbeat(services.httpClient, 250ms);
    m_window = std::make_unique<MainWindow>();
    m_window->setContent(makeSplashScreen(services));
    m_window->show();
    m_window->move(0, 0);
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    QDeadlineTimer t(15000);
    while (!dashboard() && !t.hasExpired())
        wait(20);
    return dashboard() != nullptr;
}

void AppUnderTest::close()
{
    m_window.reset();
}

Dashboard* AppUnderTest::dashboard() const
{
    return m_window ? qobject_cast<Dashboard*>(m_window->content()) : nullptr;
}

QWidget* AppUnderTest::dashboardWidget() const
{
    return dashboard();
}

bool AppUnderTest::visible(const char* name) const
{
    QWidget* w = control<QWidget>(name);
    return w && w->isVisibleTo(dashboard());
}

bool AppUnderTest::casting() const
{
    return dashboard()->isCastingInProgress();
}

bool AppUnderTest::touchOn() const
{
    Dashboard* d = dashboard();
    return d && (d->isCastingInProgress() || touchSwitch()->isChecked());
}

std::optional<QString> AppUnderTest::selectedAddress() const
{
    return dashboard()->selectedDeviceIPAddress();
}

QString AppUnderTest::statusText() const
{
    return control<QLabel>("deviceStatusLabel")->text();
}

QWidget* AppUnderTest::deviceList() const
{
    return dashboard()->deviceListPanel();
}

QStringList AppUnderTest::listedDevices() const
{
    DeviceListPanel* list = dashboard()->deviceListPanel();
    return list ? list->pelloraDeviceHex() : QStringList();
}

QAbstractItemView* AppUnderTest::deviceTable() const
{
    return dashboard()->deviceListPanel()->devicesTableView();
}

QPushButton* AppUnderTest::disconnectButton() const
{
    return dashboard()->deviceListPanel()->disconnectButton();
}

QWidget* AppUnderTest::settingsPanel() const
{
    return dashboard()->settingsPanel();
}

QWidget* AppUnderTest::uploadArea() const
{
    return control<DragDropView>("fileUploadView");
}

void AppUnderTest::onUploadRows(std::function<void(int key, const QString& fileName)> added,
                                std::function<void(int key)> removed)
{
    UploadProgressView* rows = control<DragDropView>("fileUploadView")->progressView();
    QObject::connect(rows, &UploadProgressView::uploadAdded, m_window.get(), std::move(added));
    QObject::connect(rows, &UploadProgressView::uploadRemoved, m_window.get(), std::move(removed));
}

QPushButton* AppUnderTest::cancelButton(int key) const
{
    return control<DragDropView>("fileUploadView")->progressView()->cancelButton(key);
}

} // namespace chaos

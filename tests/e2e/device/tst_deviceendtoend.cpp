// One user's session with the app against an emulated panel on the other side of a namespaced
// network: discovery and pairing, the touch switch with touches that reach the X server, the
// cast button with the heartbeat's outcomes, uploads checked byte for byte, disconnecting while
// casting, and the model that takes no uploads. The app is the real one, made by the composition
// root, and the test works it through its widgets; only the heartbeat's interval is shortened.
#include "EmulatorProcess.h"
#include "XRawEventListener.h"
#include "app/AppServices.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "discovery/DeviceListPanel.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/ToggleSwitch.h"
#include "upload/DragDropView.h"
#include "upload/UploadProgressView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QString harness()
{
    return qEnvironmentVariable("PELLORA_NETNS_TOOL");
}

QString harnessOutput(const QStringList& args)
{
    QProcess p;
    p.start(harness(), args);
    p.waitForFinished(30000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

bool isEvent(const QJsonObject& e, const char* name)
{
    return e.value(QStringLiteral("event")).toString() == QLatin1String(name);
}

// An enable request with these flags.
std::function<bool(const QJsonObject&)> enableRequest(const char* enable, const char* isHDMI)
{
    return [=](const QJsonObject& e) {
        return isEvent(e, "enableWifiTouchback") &&
               e.value("enable").toString() == QLatin1String(enable) &&
               e.value("isHDMI").toString() == QLatin1String(isHDMI);
    };
}

QString buttons(const QList<RawPointerEvent>& events)
{
    QStringList out;
    for (const RawPointerEvent& e : events)
        if (e.kind != RawPointerEvent::Motion)
            out << QStringLiteral("%1%2")
                       .arg(e.kind == RawPointerEvent::Press ? "press" : "release")
                       .arg(e.button);
    return out.join(u' ');
}

int buttonCount(const QList<RawPointerEvent>& events)
{
    return int(std::count_if(events.begin(), events.end(), [](const RawPointerEvent& e) {
        return e.kind != RawPointerEvent::Motion;
    }));
}

} // namespace

class TestDeviceEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void announcedDeviceAppearsAndAClickPairsIt();
    void touchSwitchOnSendsTouchesThatReachTheXServer();
    void touchSwitchOffSendsTheDisable();
    void castOffAfterTwoPingsEndsTheCastQuietly();
    void busyDeviceEndsTheCastWithAnAlert();
    void failingPingsEndTheCastOnTheSecondFailure();
    void droppedFileArrivesByteForByteWithProgress();
    void serverErrorOnUploadShowsTheAlert();
    void disconnectWhileCastingAlertsThenDisablesThenUnpairs();
    void kavloEdgeRefusesUploads();

private:
    Dashboard* dashboard() const { return qobject_cast<Dashboard*>(m_window->content()); }
    template <typename T> T* control(const char* name) const
    {
        T* w = dashboard()->findChild<T*>(QLatin1String(name));
        if (!w)
            qWarning("no control %s", name);
        return w;
    }
    DeviceListPanel* openDeviceList();
    void closeDeviceList();
    void clickInPopup(QWidget* widget, QPoint at);
    bool pick(const QString& hex);
    bool waitForPairedDashboard(const QString& hex);
    void drop(const QString& path);
    QList<RawPointerEvent> waitForButtons(int count, int timeoutMs = 5000);
    QPoint scaled(int x, int y) const;
    QList<Alert> alertsSince(size_t mark) const
    {
        return {m_alerts.alerts.begin() + qsizetype(mark), m_alerts.alerts.end()};
    }

    QString m_appAddress;
    QString m_deviceAddress;
    RecordingAlertPresenter m_alerts;
    XRawEventListener m_x;
    std::unique_ptr<EmulatorProcess> m_device;
    std::unique_ptr<EmulatorProcess> m_kavlo;
    std::unique_ptr<MainWindow> m_window;
    QTemporaryDir m_files;
};

void TestDeviceEndToEnd::initTestCase()
{
    if (harness().isEmpty())
        QSKIP("run under tests/harness/netns-avahi run");
    m_appAddress = harnessOutput({QStringLiteral("addr"), QStringLiteral("app")});
    m_deviceAddress = harnessOutput({QStringLiteral("addr"), QStringLiteral("device")});
    const QString xError = m_x.open();
    QVERIFY2(xError.isEmpty(), qPrintable(xError));
    AlertPresenter::install(&m_alerts);

    m_device = std::make_unique<EmulatorProcess>(
        QStringList{QStringLiteral("--address"), m_deviceAddress, QStringLiteral("--name"),
                    QStringLiteral("Room 12")},
        QStringList{harness(), QStringLiteral("exec"), QStringLiteral("device")});
    QVERIFY2(m_device->start(), qPrintable(m_device->error()));
    QVERIFY(m_device->waitForEvent(
        [](const QJsonObject& e) {
            return isEvent(e, "announce") && e.value("state") == "established";
        },
        20000));

    // The composition root's parts, with a heartbeat that ticks every 250 ms instead of 4 s.
    AppServices services = defaultAppServices();
    services.makeHeartbeat = realHeartbeat(services.httpClient, 250ms);
    m_window = std::make_unique<MainWindow>();
    m_window->setContent(makeSplashScreen(services));
    m_window->show();
    m_window->move(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The splash hands over to the dashboard.
    QTRY_VERIFY_WITH_TIMEOUT(dashboard() != nullptr, 10000);
    // Touches land in the right half of the screen, away from the window.
    QVERIFY(m_window->frameGeometry().right() < m_x.screenSize().width() / 2);
}

void TestDeviceEndToEnd::cleanup()
{
    if (QTest::currentTestFailed()) {
        if (m_device)
            qWarning().noquote() << "device log:\n" << m_device->log();
        if (m_kavlo)
            qWarning().noquote() << "Kavlo device log:\n" << m_kavlo->log();
    }
    m_alerts.onPresent = nullptr;
    if (m_device && m_device->running()) {
        m_device->command(QStringLiteral("ping-scenario alive"));
        m_device->command(QStringLiteral("upload-status 200"));
    }
}

void TestDeviceEndToEnd::cleanupTestCase()
{
    m_window.reset();
    AlertPresenter::install(nullptr);
}

DeviceListPanel* TestDeviceEndToEnd::openDeviceList()
{
    QTest::mouseClick(control<QAbstractButton>("devicesListIcon"), Qt::LeftButton);
    DeviceListPanel* list = dashboard()->deviceListPanel();
    if (list && !QTest::qWaitForWindowExposed(list->window()))
        return nullptr;
    return list;
}

void TestDeviceEndToEnd::closeDeviceList()
{
    if (DeviceListPanel* list = dashboard()->deviceListPanel();
        list && list->window()->isVisible()) {
        QTest::keyClick(list->window(), Qt::Key_Escape);
        QTRY_VERIFY(!list->window()->isVisible());
    }
}

// A click where the user would make it: through the popover's own window.
void TestDeviceEndToEnd::clickInPopup(QWidget* widget, QPoint at)
{
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, at));
}

bool TestDeviceEndToEnd::pick(const QString& hex)
{
    DeviceListPanel* list = openDeviceList();
    if (!list)
        return false;
    if (!QTest::qWaitFor([&] { return list->pelloraDeviceHex().contains(hex); }, 20000))
        return false;
    const int row = int(list->pelloraDeviceHex().indexOf(hex));
    DeviceTable* table = list->devicesTableView();
    clickInPopup(table->viewport(), table->visualRect(table->model()->index(row, 0)).center());
    const bool paired = waitForPairedDashboard(hex);
    closeDeviceList();
    return paired;
}

bool TestDeviceEndToEnd::waitForPairedDashboard(const QString& hex)
{
    auto* status = control<QLabel>("deviceStatusLabel");
    return QTest::qWaitFor([&] { return status->text() == QStringLiteral("Paired to ") + hex; },
                           5000);
}

void TestDeviceEndToEnd::drop(const QString& path)
{
    // What the window system delivers when a file from a file manager is let go over the area.
    auto* view = control<DragDropView>("fileUploadView");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = view->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &dropped);
    QVERIFY(dropped.isAccepted());
}

QList<RawPointerEvent> TestDeviceEndToEnd::waitForButtons(int count, int timeoutMs)
{
    QList<RawPointerEvent> events;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && buttonCount(events) < count) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        events += m_x.take();
    }
    // Anything that would follow belongs to these too.
    QTest::qWait(100);
    events += m_x.take();
    return events;
}

QPoint TestDeviceEndToEnd::scaled(int x, int y) const
{
    const QSize screen = m_x.screenSize();
    return {int(std::lround(x / 32767.0 * screen.width())),
            int(std::lround(y / 32767.0 * screen.height()))};
}

void TestDeviceEndToEnd::announcedDeviceAppearsAndAClickPairsIt()
{
    DeviceListPanel* list = openDeviceList();
    QVERIFY(list);
    QTRY_VERIFY_WITH_TIMEOUT(list->pelloraDeviceHex().contains("0A4D0002"), 20000);
    const int row = int(list->pelloraDeviceHex().indexOf("0A4D0002"));
    QCOMPARE(list->pelloraDeviceNames().at(row), QStringLiteral("Room 12"));
    QCOMPARE(list->pelloraDeviceIPs().at(row), m_deviceAddress);

    DeviceTable* table = list->devicesTableView();
    clickInPopup(table->viewport(), table->visualRect(table->model()->index(row, 0)).center());
    QVERIFY(waitForPairedDashboard(QStringLiteral("0A4D0002")));
    QCOMPARE(dashboard()->selectedDeviceIPAddress(), std::optional<QString>(m_deviceAddress));
    closeDeviceList();
    QVERIFY(m_alerts.alerts.empty());
}

void TestDeviceEndToEnd::touchSwitchOnSendsTouchesThatReachTheXServer()
{
    QVERIFY(waitForPairedDashboard(QStringLiteral("0A4D0002")));
    m_x.take();
    const qsizetype mark = m_device->eventCount();
    QTest::mouseClick(control<ToggleSwitch>("hdmiTouchSwitch"), Qt::LeftButton);
    const auto enable = m_device->waitForEvent(enableRequest("true", "true"), 5000, mark);
    QVERIFY(enable);
    QCOMPARE(enable->value("ip").toString(), m_appAddress);
    QCOMPARE(enable->value("hidemenu").toString(), QStringLiteral("false"));
    QVERIFY(control<QWidget>("hdmiMessageView")->isVisible());

    // A double tap first, while the app's double-click detection is idle.
    const QPoint p = scaled(24576, 8192);
    QVERIFY(m_device->command(QStringLiteral("touch doubletap:24576,8192")));
    // X counts clicks by their presses: a double tap is two clicks, and no button stays down.
    QList<RawPointerEvent> events = waitForButtons(4);
    QCOMPARE(buttons(events), QStringLiteral("press1 release1 press1 release1"));
    QVERIFY(!m_x.leftButtonDown());
    QCOMPARE(m_x.pointer(), p);
    for (const RawPointerEvent& e : events)
        QVERIFY(e.kind == RawPointerEvent::Press || e.kind == RawPointerEvent::Release ||
                e.sourceId == m_x.xtestPointerId());

    const QPoint q = scaled(24576, 24576);
    QVERIFY(m_device->command(QStringLiteral("touch tap:24576,24576")));
    QCOMPARE(buttons(waitForButtons(2)), QStringLiteral("press1 release1"));
    QCOMPARE(m_x.pointer(), q);

    const QPoint from = scaled(20480, 4096);
    const QPoint to = scaled(28672, 28672);
    QVERIFY(m_device->command(QStringLiteral("touch drag:20480,4096:28672,28672")));
    events = waitForButtons(2);
    QCOMPARE(buttons(events), QStringLiteral("press1 release1"));
    // Between the press and the release the pointer moved along the path, ending at its end.
    qsizetype press = -1;
    qsizetype release = -1;
    QList<QPoint> moves;
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i].kind == RawPointerEvent::Press)
            press = i;
        else if (events[i].kind == RawPointerEvent::Release)
            release = i;
        else if (press >= 0 && release < 0 && events[i].motionTo)
            moves << *events[i].motionTo;
    }
    QVERIFY2(moves.size() >= 8, qPrintable(QString::number(moves.size())));
    QCOMPARE(moves.last(), to);
    QVERIFY(moves.first().x() > from.x() && moves.first().x() < to.x());
    QCOMPARE(m_x.pointer(), to);
    QVERIFY(!m_x.leftButtonDown());

    // Every touch came from the paired device's address to this side's.
    for (const QJsonObject& t : m_device->events(QStringLiteral("touch")))
        QCOMPARE(t.value("to").toString(), m_appAddress + QStringLiteral(":41863"));
}

void TestDeviceEndToEnd::touchSwitchOffSendsTheDisable()
{
    auto* touchSwitch = control<ToggleSwitch>("hdmiTouchSwitch");
    QVERIFY(touchSwitch->isChecked());
    const qsizetype mark = m_device->eventCount();
    QTest::mouseClick(touchSwitch, Qt::LeftButton);
    const auto disable = m_device->waitForEvent(enableRequest("false", "true"), 5000, mark);
    QVERIFY(disable);
    QCOMPARE(disable->value("ip").toString(), m_appAddress);
    QCOMPARE(disable->value("hidemenu").toString(), QStringLiteral("true"));
    QVERIFY(control<QWidget>("castButtonView")->isVisible());
    QVERIFY(control<QWidget>("fileUploadView")->isVisible());
    // The heartbeat stopped with it.
    const qsizetype pings = m_device->events(QStringLiteral("ping")).size();
    QTest::qWait(700);
    QCOMPARE(m_device->events(QStringLiteral("ping")).size(), pings);
}

void TestDeviceEndToEnd::castOffAfterTwoPingsEndsTheCastQuietly()
{
    QVERIFY(m_device->command(QStringLiteral("ping-scenario cast-off-after:2")));
    const size_t alerts = m_alerts.alerts.size();
    const qsizetype mark = m_device->eventCount();
    QTest::mouseClick(control<QAbstractButton>("castButton"), Qt::LeftButton);
    QVERIFY(m_device->waitForEvent(enableRequest("true", "false"), 5000, mark));
    QVERIFY(dashboard()->isCastingInProgress());
    QCOMPARE(alertsSince(alerts).size(), 1); // "Touchback is enabled now."
    QCOMPARE(alertsSince(alerts).first().message, QStringLiteral("Touchback is enabled now."));

    QVERIFY(m_device->waitForEvent(
        [](const QJsonObject& e) { return isEvent(e, "ping") && e.value("answer") == "CAST_OFF"; },
        5000, mark));
    QTRY_VERIFY_WITH_TIMEOUT(!dashboard()->isCastingInProgress(), 5000);
    QVERIFY(control<QWidget>("hdmiToggleView")->isVisible());
    QVERIFY(control<QWidget>("castButtonView")->isVisible());
    QVERIFY(waitForPairedDashboard(QStringLiteral("0A4D0002")));
    QTest::qWait(300);
    QCOMPARE(alertsSince(alerts).size(), 1);
}

void TestDeviceEndToEnd::busyDeviceEndsTheCastWithAnAlert()
{
    QVERIFY(m_device->command(QStringLiteral("ping-scenario busy")));
    const size_t alerts = m_alerts.alerts.size();
    QTest::mouseClick(control<QAbstractButton>("castButton"), Qt::LeftButton);
    QVERIFY(dashboard()->isCastingInProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!dashboard()->isCastingInProgress(), 5000);
    const QList<Alert> shown = alertsSince(alerts);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().message, QStringLiteral("Device busy"));
    QVERIFY(control<QWidget>("castButtonView")->isVisible());
}

void TestDeviceEndToEnd::failingPingsEndTheCastOnTheSecondFailure()
{
    QVERIFY(m_device->command(QStringLiteral("ping-scenario fail:500")));
    const size_t alerts = m_alerts.alerts.size();
    const qsizetype mark = m_device->eventCount();
    auto failedPings = [this, mark] {
        qsizetype n = 0;
        for (const QJsonObject& e : m_device->events().mid(mark))
            n += isEvent(e, "ping") && e.value("status").toInt() == 500;
        return n;
    };
    qsizetype failedAtAlert = -1;
    m_alerts.onPresent = [&](const Alert& a) {
        if (a.message == QLatin1String("Network error"))
            failedAtAlert = failedPings();
    };
    QTest::mouseClick(control<QAbstractButton>("castButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dashboard()->isCastingInProgress(), 5000);
    const QList<Alert> shown = alertsSince(alerts);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().message, QStringLiteral("Network error"));
    // The alert came with the second failing answer, and the heartbeat stopped there.
    QCOMPARE(failedAtAlert, 2);
    QTest::qWait(700);
    QCOMPARE(failedPings(), 2);
}

void TestDeviceEndToEnd::droppedFileArrivesByteForByteWithProgress()
{
    QVERIFY(waitForPairedDashboard(QStringLiteral("0A4D0002")));
    QByteArray data(24 << 20, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
    const QString path = m_files.filePath(QStringLiteral("clip.mov"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    UploadProgressView* progress = control<DragDropView>("fileUploadView")->progressView();
    bool progressShown = false;
    const auto watch = connect(progress, &UploadProgressView::rowsChanged, this, [&] {
        progressShown = progressShown || (progress->rowCount() > 0 && progress->isVisible());
    });
    const size_t alerts = m_alerts.alerts.size();
    const qsizetype mark = m_device->eventCount();
    drop(path);
    const auto upload = m_device->waitForEvent(
        [](const QJsonObject& e) { return isEvent(e, "upload"); }, 20000, mark);
    QVERIFY(upload);
    QCOMPARE(upload->value("status").toInt(), 200);
    QCOMPARE(upload->value("srcfilename").toString(), QStringLiteral("clip.mov"));
    QCOMPARE(upload->value("filetype").toString(), QStringLiteral("video/mov"));
    const QByteArray sha = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    QCOMPARE(upload->value("sha256").toString().toLatin1(), sha);
    QFile stored(upload->value("storedAs").toString());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(stored.readAll(), QCryptographicHash::Sha256).toHex(), sha);
    QTRY_COMPARE(progress->rowCount(), 0);
    disconnect(watch);
    QVERIFY(progressShown);
    QVERIFY(alertsSince(alerts).isEmpty());
}

void TestDeviceEndToEnd::serverErrorOnUploadShowsTheAlert()
{
    QVERIFY(m_device->command(QStringLiteral("upload-status 500")));
    const QString path = m_files.filePath(QStringLiteral("photo.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'p'));
    file.close();
    const size_t alerts = m_alerts.alerts.size();
    drop(path);
    QTRY_COMPARE_WITH_TIMEOUT(alertsSince(alerts).size(), 1, 10000);
    const Alert shown = alertsSince(alerts).first();
    QCOMPARE(shown.message, QStringLiteral("Failure"));
    QCOMPARE(shown.informativeText,
             QStringLiteral("Server error while uploading. Please try again."));
    QCOMPARE(shown.style, Alert::Style::Warning);
}

void TestDeviceEndToEnd::disconnectWhileCastingAlertsThenDisablesThenUnpairs()
{
    const qsizetype castStart = m_device->eventCount();
    QTest::mouseClick(control<QAbstractButton>("castButton"), Qt::LeftButton);
    QVERIFY(dashboard()->isCastingInProgress());
    QVERIFY(m_device->waitForEvent(enableRequest("true", "false"), 5000, castStart));

    DeviceListPanel* list = openDeviceList();
    QVERIFY(list);
    QTRY_VERIFY(list->disconnectButton()->isVisible());
    const qsizetype mark = m_device->eventCount();
    bool alertShown = false;
    bool disableDuringAlert = true;
    bool pairedDuringAlert = false;
    m_alerts.onPresent = [&](const Alert& a) {
        if (a.message != QLatin1String("Touchback is disabled now."))
            return;
        alertShown = true;
        // The alert is modal: while the user reads it, nothing else goes out.
        QTest::qWait(400);
        disableDuringAlert =
            m_device->waitForEvent(enableRequest("false", "false"), 0, mark).has_value();
        pairedDuringAlert = control<QWidget>("castButtonView")->isVisible();
    };
    QPushButton* disconnectButton = list->disconnectButton();
    clickInPopup(disconnectButton, disconnectButton->rect().center());
    QVERIFY(alertShown);
    QVERIFY(!disableDuringAlert);
    QVERIFY(pairedDuringAlert);

    const auto disable = m_device->waitForEvent(enableRequest("false", "false"), 5000, mark);
    QVERIFY(disable);
    QCOMPARE(disable->value("ip").toString(), m_appAddress);
    QTRY_VERIFY(control<QWidget>("emptyStateImageView")->isVisible());
    QVERIFY(!control<QWidget>("castButtonView")->isVisible());
    QVERIFY(!control<QWidget>("hdmiToggleView")->isVisible());
    QCOMPARE(control<QLabel>("deviceStatusLabel")->text(), QStringLiteral("*No Device Connected"));
    QCOMPARE(dashboard()->selectedDeviceIPAddress(), std::nullopt);
    closeDeviceList();
    // No heartbeat is left running.
    const qsizetype pings = m_device->events(QStringLiteral("ping")).size();
    QTest::qWait(700);
    QCOMPARE(m_device->events(QStringLiteral("ping")).size(), pings);
}

void TestDeviceEndToEnd::kavloEdgeRefusesUploads()
{
    // A second panel on the device side, with an address of its own.
    QCOMPARE(QProcess::execute(harness(), {"exec", "device", "ip", "addr", "add", "10.77.0.3/24",
                                           "dev", "pv-dev"}),
             0);
    m_kavlo = std::make_unique<EmulatorProcess>(
        QStringList{"--address", "10.77.0.3", "--name", "Kavlo-Edge 55"},
        QStringList{harness(), QStringLiteral("exec"), QStringLiteral("device")});
    QVERIFY2(m_kavlo->start(), qPrintable(m_kavlo->error()));
    QVERIFY(pick(QStringLiteral("0A4D0003")));
    QCOMPARE(dashboard()->selectedDeviceName(), std::optional<QString>("Kavlo-Edge 55"));

    const QString path = m_files.filePath(QStringLiteral("notes.pdf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4");
    file.close();
    const size_t alerts = m_alerts.alerts.size();
    drop(path);
    QTRY_COMPARE_WITH_TIMEOUT(alertsSince(alerts).size(), 1, 5000);
    QCOMPARE(alertsSince(alerts).first().message, QStringLiteral("Cannot upload"));
    QTest::qWait(1000);
    QVERIFY(m_kavlo->events(QStringLiteral("http")).isEmpty());
}

QTEST_MAIN(TestDeviceEndToEnd)
#include "tst_deviceendtoend.moc"

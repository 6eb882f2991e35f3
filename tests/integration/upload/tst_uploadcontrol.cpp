#include "Doubles.h"
#include "HostileHttpDevice.h"
#include "NotificationBus.h"
#include "TestHttpClient.h"
#include "UploadTestSupport.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/FreedesktopNotifier.h"
#include "upload/FileIntakeController.h"
#include "upload/UploadProgressView.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Following and ending uploads through the real window: the row's Cancel button, the question
// before quitting, and the word (in the window, and from the desktop's notification service)
// when a file has arrived. The device is a real server on 127.0.0.2:5505 in a private network
// namespace that reads slowly, so an upload is still under way when the user acts.
namespace {
const FileIntakeTiming kFast{std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
const QString kDevice = QStringLiteral("127.0.0.2");
constexpr qint64 kBigFile = qint64(256) << 20;

QString makeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    QFile file(dir.filePath(name));
    // Sparse: reading it costs nothing, so the device's pace alone sets the upload's.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return {};
    return file.fileName();
}

} // namespace

class TestUploadControl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endingAnUploadEarly_data();
    void endingAnUploadEarly();
    void closingWithNothingRunningAsksNothing();
    void finishedUploadIsConfirmed_data();
    void finishedUploadIsConfirmed();

private:
    struct Window {
        AppDoubles doubles;
        FileIntakeController* intake = nullptr;
        MainWindow window;
        Dashboard* dashboard = nullptr;
    };
    std::unique_ptr<Window> openWindow();

    std::unique_ptr<HostileHttpDevice> m_device;
    std::unique_ptr<LineRecorder> m_lines;
    QTemporaryDir m_dir;
};

void TestUploadControl::initTestCase()
{
    // The tests close the window and carry on.
    qApp->setQuitOnLastWindowClosed(false);
}

void TestUploadControl::init()
{
    m_device = std::make_unique<HostileHttpDevice>();
    QVERIFY(m_device->listen(QHostAddress(kDevice), 5505));
    m_lines = std::make_unique<LineRecorder>();
}

void TestUploadControl::cleanup()
{
    m_lines.reset();
    m_device.reset();
}

std::unique_ptr<TestUploadControl::Window> TestUploadControl::openWindow()
{
    auto w = std::make_unique<Window>();
    AppServices services = w->doubles.services();
    services.makeFileIntake = [raw = w.get()](DragDropView* dropArea, QLabel* arrow) {
        auto intake = std::make_unique<FileIntakeController>(dropArea, arrow, kFast);
        intake->setHttpClient(&testHttpClient());
        raw->intake = intake.get();
        return intake;
    };
    w->dashboard = makeDashboard(services);
    w->window.setContent(w->dashboard);
    w->window.resize(800, 600);
    w->window.show();
    w->dashboard->pairWith(kDevice, QStringLiteral("7F000002"), QStringLiteral("Room"));
    return w;
}

void TestUploadControl::endingAnUploadEarly_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("ended"); // false: the upload goes on, and the window stays
    QTest::newRow("Cancel pressed") << "cancel" << true;
    QTest::newRow("window closed, Quit anyway") << "quit" << true;
    QTest::newRow("window closed, Keep Uploading") << "keep" << false;
    QTest::newRow("Ctrl+Q, Quit anyway") << "ctrl+q" << true;
}

void TestUploadControl::endingAnUploadEarly()
{
    QFETCH(QString, how);
    QFETCH(bool, ended);
    HostileHttpDevice::Plan slow;
    slow.body = "ok";
    slow.readBytesPerSecond = 4 << 20;
    m_device->setPlan(slow);
    const QString path = makeFile(m_dir, QStringLiteral("talk.mp4"), kBigFile);
    QVERIFY(!path.isEmpty());

    auto w = openWindow();
    UploadProgressView* rows = w->dashboard->fileUploadView()->progressView();
    emit w->dashboard->fileUploadView()->fileDropped(QUrl::fromLocalFile(path));
    QTRY_COMPARE(rows->rowCount(), 1);
    QTRY_VERIFY(m_device->requestBodyBytes() > (1 << 20));
    const qint64 bodyLength = QFile(path).size() + 181 + 8 + 9;

    QElapsedTimer clock;
    clock.start();
    if (how == QLatin1String("cancel")) {
        QPushButton* cancel = rows->cancelButton(1);
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(cancel->accessibleName(), QStringLiteral("Cancel upload of talk.mp4"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(rows->rowCount(), 0); // at the click
        QVERIFY(w->doubles.alerts.questions.empty());
    } else {
        w->doubles.alerts.answer = how != QLatin1String("keep");
        if (how == QLatin1String("ctrl+q")) {
            w->window.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &w->window);
            QTest::keyClick(&w->window, Qt::Key_Q, Qt::ControlModifier);
        } else {
            // As the window manager's close button closes it.
            QCOMPARE(w->window.close(), ended);
        }
        QCOMPARE(w->doubles.alerts.questions.size(), size_t(1));
        const Question& asked = w->doubles.alerts.questions[0];
        QCOMPARE(asked.message, QStringLiteral("An upload is in progress. Quit anyway?"));
        QCOMPARE(asked.acceptButton, QStringLiteral("Quit"));
        QCOMPARE(asked.rejectButton, QStringLiteral("Keep Uploading"));
        QCOMPARE(w->window.isVisible(), !ended);
    }

    if (!ended) {
        // It goes on as if nothing was asked.
        const qint64 seen = m_device->requestBodyBytes();
        QTRY_VERIFY(m_device->requestBodyBytes() > seen + (1 << 20));
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(w->intake->uploadsInProgress(), 1);
        QVERIFY(m_device->openConnections() == 1);
        QTest::mouseClick(rows->cancelButton(1), Qt::LeftButton);
    }

    // The app's side ends at once; the device sees the connection go with the body unfinished,
    // and nothing more arrives.
    QTRY_COMPARE_WITH_TIMEOUT(w->intake->uploadsInProgress(), 0, 2000);
    if (ended)
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(m_device->openConnections(), 0, 10000);
    const qint64 received = m_device->requestBodyBytes();
    QTest::qWait(300);
    QCOMPARE(m_device->requestBodyBytes(), received);
    QVERIFY(received < bodyLength);
    QCOMPARE(m_device->requestsStarted(), 1);
    QCOMPARE(m_device->requestsCompleted(), 0);

    // A cancel is no failure: no alert, no word of arrival, one line in the log.
    QTest::qWait(50);
    QVERIFY(w->doubles.alerts.alerts.empty());
    QVERIFY(!rows->messageLabel());
    QVERIFY(m_lines->stdoutLines().contains(QStringLiteral("Upload cancelled")));
    QVERIFY(!m_lines->stdoutLines().contains(QStringLiteral("Successfully uploaded")));
}

void TestUploadControl::closingWithNothingRunningAsksNothing()
{
    auto w = openWindow();
    QVERIFY(w->window.close());
    QVERIFY(w->doubles.alerts.questions.empty());
}

void TestUploadControl::finishedUploadIsConfirmed_data()
{
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<QString>("server"); // none, plain, markup
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("notified"); // the body the desktop gets; empty: no notification

    QTest::newRow("window active: the window alone says it") << true << "plain"
                                                             << "a.png"
                                                             << "";
    QTest::newRow("window elsewhere: the desktop says it too")
        << false << "plain"
        << "b.png"
        << "\u201cb.png\u201d was sent to the display.";
    QTest::newRow("a server that reads markup gets the name escaped")
        << false << "markup"
        << "<b>c&d.png"
        << "\u201c&lt;b&gt;c&amp;d.png\u201d was sent to the display.";
    QTest::newRow("no notification service: the window alone says it") << false << "none"
                                                                       << "e.png"
                                                                       << "";
}

void TestUploadControl::finishedUploadIsConfirmed()
{
    QFETCH(bool, windowActive);
    QFETCH(QString, server);
    QFETCH(QString, fileName);
    QFETCH(QString, notified);

    QTemporaryDir busDir;
    PrivateBus bus;
    if (!bus.start(busDir))
        QSKIP("dbus-daemon could not start a private bus");
    const QDBusConnection appSide = QDBusConnection::connectToBus(bus.address, "app");
    QVERIFY(appSide.isConnected());
    NotificationServer notifications;
    QDBusConnection serverSide = QDBusConnection::connectToBus(bus.address, "notifications");
    if (server != QLatin1String("none")) {
        if (server == QLatin1String("markup"))
            notifications.capabilities << QStringLiteral("body-markup");
        QVERIFY(serverSide.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &notifications, QDBusConnection::ExportAllSlots));
        QVERIFY(serverSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
    }
    auto cleanupBus = qScopeGuard([] {
        QDBusConnection::disconnectFromBus("app");
        QDBusConnection::disconnectFromBus("notifications");
    });

    HostileHttpDevice::Plan answer;
    answer.body = "ok";
    m_device->setPlan(answer);
    RecordingAlertPresenter alerts;
    AlertPresenter::install(&alerts);
    auto uninstall = qScopeGuard([] { AlertPresenter::install(nullptr); });
    TestUploadWindow host;
    host.setDeviceIP(kDevice);
    const std::unique_ptr<FileIntakeController> intake = host.makeIntake(kFast, &testHttpClient());
    intake->setNotifier(std::make_shared<FreedesktopNotifier>(appSide));

    host.window()->show();
    QWidget elsewhere;
    elsewhere.setAccessibleName(QStringLiteral("Another window"));
    QWidget* active = windowActive ? host.window() : &elsewhere;
    active->show();
    active->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), active);

    intake->uploadFileURL(QUrl::fromLocalFile(makeFile(m_dir, fileName, 5000)));
    UploadProgressView* rows = host.fileUploadView()->progressView();
    QTRY_VERIFY(rows->messageLabel());
    QCOMPARE(rows->messageLabel()->text(),
             QStringLiteral("\u201c%1\u201d was sent to the display.").arg(fileName));
    QCOMPARE(rows->messageLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(rows->rowCount(), 0);

    if (notified.isEmpty()) {
        QTest::qWait(300);
        QCOMPARE(notifications.received.size(), 0);
    } else {
        QTRY_COMPARE(notifications.received.size(), 1);
        const NotificationServer::Notification& n = notifications.received[0];
        QCOMPARE(n.summary, QStringLiteral("Upload finished"));
        QCOMPARE(n.body, notified);
        QCOMPARE(n.appName, QCoreApplication::applicationName());
    }
    QVERIFY(alerts.alerts.empty());
}

QTEST_MAIN(TestUploadControl)
#include "tst_uploadcontrol.moc"

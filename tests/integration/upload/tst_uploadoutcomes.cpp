#include "NotificationBus.h"
#include "PlainListener.h"
#include "TestHttpClient.h"
#include "UploadTestSupport.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/FreedesktopNotifier.h"
#include "upload/FileIntakeController.h"
#include "upload/UploadProgressView.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// How an upload ends when the device misbehaves on the wire, through the real drop area and
// intake: what the device read, what the window says, what the desktop's notification service
// (on a private bus) is told while another window is active. The devices are plain servers on
// 127.0.0.2:5505 in a private network namespace.
namespace {
using namespace std::chrono_literals;
const QString kDevice = QStringLiteral("127.0.0.2");

// A device that reads the upload as told and answers, or does not, on a plain socket.
class PlainDevice {
public:
    enum class Act {
        Honest,           // read everything, then 200
        EarlyOkThenClose, // read `readFirst` body bytes, 200, close with the rest unread
        EarlyOkThenReset, // the same, then a reset
        EarlyOkThenRead,  // 200 after `readFirst`, then read the rest and close cleanly
        ResetMidBody,     // read `readFirst`, then reset without a word (a killed device)
        Hang,             // accept and read nothing
        PauseMidBody,     // read `readFirst`, wait for resume(), read the rest, 200
    };

    bool listen(Act act, qint64 readFirst)
    {
        m_act = act;
        m_readFirst = readFirst;
        m_listener = listenOnIPv4("127.0.0.2", 5505, 4);
        if (m_listener < 0)
            return false;
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    ~PlainDevice()
    {
        m_stop = true;
        resume();
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    qint64 bodyRead() const { return m_bodyRead; }
    qint64 bodyLength() const { return m_bodyLength; }
    bool paused() const { return m_paused; }
    void resume() { m_resume = true; }

private:
    void serve()
    {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        m_connection = fd;
        if (m_act == Act::Hang) {
            while (!m_stop)
                std::this_thread::sleep_for(20ms);
            ::close(fd);
            return;
        }
        QByteArray head;
        char c;
        while (!head.endsWith("\r\n\r\n") && ::read(fd, &c, 1) == 1)
            head += c;
        const qsizetype at = head.toLower().indexOf("content-length:");
        m_bodyLength =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
        const qint64 first = m_act == Act::Honest ? m_bodyLength.load() : m_readFirst;
        readBody(fd, first);
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        switch (m_act) {
        case Act::Honest:
            break;
        case Act::EarlyOkThenClose:
            ::write(fd, ok.constData(), size_t(ok.size()));
            ::close(fd);
            return;
        case Act::EarlyOkThenReset:
            ::write(fd, ok.constData(), size_t(ok.size()));
            reset(fd);
            return;
        case Act::EarlyOkThenRead:
            ::write(fd, ok.constData(), size_t(ok.size()));
            readBody(fd, m_bodyLength - first);
            ::close(fd);
            return;
        case Act::ResetMidBody:
            reset(fd);
            return;
        case Act::PauseMidBody:
            m_paused = true;
            while (!m_resume)
                std::this_thread::sleep_for(5ms);
            readBody(fd, m_bodyLength - first);
            break;
        case Act::Hang:
            break;
        }
        ::write(fd, ok.constData(), size_t(ok.size()));
        ::close(fd);
    }
    void readBody(int fd, qint64 count)
    {
        char buffer[64 * 1024];
        for (qint64 left = count; left > 0 && !m_stop;) {
            const ssize_t got = ::read(fd, buffer, size_t(std::min<qint64>(left, sizeof buffer)));
            if (got <= 0)
                return;
            left -= got;
            m_bodyRead += got;
        }
    }
    static void reset(int fd)
    {
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd);
    }

    Act m_act = Act::Honest;
    qint64 m_readFirst = 0;
    int m_listener = -1;
    std::atomic<int> m_connection{-1};
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_resume{false}, m_paused{false};
    std::atomic<qint64> m_bodyRead{0}, m_bodyLength{0};
};

// `inPlace`: the same file rewritten over its old bytes, never shorter on the way (a file cut
// to nothing first would end the upload short, a different fault, as the app happens to read).
QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size, char fill,
                  bool inPlace = false)
{
    QFile file(dir.filePath(name));
    if (!file.open(inPlace ? QIODevice::ReadWrite : QIODevice::WriteOnly))
        return {};
    const QByteArray block(1 << 20, fill);
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    return file.fileName();
}

// True where this namespace routes nowhere but its loopback: an outside address is then
// unreachable from here, and nothing sent to it can leave.
bool onlyLoopbackRoutes()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return false;
    routes.readLine(); // the column names
    return routes.readAll().trimmed().isEmpty();
}
} // namespace

class TestUploadOutcomes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }
    void uploadEndsAsTheWireSays_data();
    void uploadEndsAsTheWireSays();
};

void TestUploadOutcomes::uploadEndsAsTheWireSays_data()
{
    QTest::addColumn<QString>("device"); // an act, "refused" or "unreachable"
    QTest::addColumn<qint64>("fileSize");
    QTest::addColumn<qint64>("readFirst");
    // The alert's text and the notification's body. Where the device answers and then breaks the
    // connection, whether its answer or the break reaches the app's reads first is up to the
    // kernel: either way the user hears that the display did not get all of it ("|": or).
    QTest::addColumn<QString>("said");
    using Act = PlainDevice::Act;
    const QString notAll = QStringLiteral(
        "The display did not get all of \u201cclip.mp4\u201d: it answered before the whole file "
        "was sent.");
    const QString didNotReach = QStringLiteral("\u201cclip.mp4\u201d did not reach the display: ");
    const QString cutOff =
        didNotReach +
        QStringLiteral("the connection was cut off before the display had all of it.");
    const QString notAllOrCutOff = notAll + u'|' + cutOff;
    const qint64 big = qint64(64) << 20;

    QTest::newRow("the whole file, then 200: sent")
        << QString::number(int(Act::Honest)) << qint64(3 << 20) << qint64(0)
        << "\u201cclip.mp4\u201d was sent to the display.";
    QTest::newRow("200 after 79 640 bytes, then closed")
        << QString::number(int(Act::EarlyOkThenClose)) << big << qint64(79640) << notAllOrCutOff;
    QTest::newRow("200 after 1 MiB, then closed")
        << QString::number(int(Act::EarlyOkThenClose)) << big << qint64(1 << 20) << notAllOrCutOff;
    QTest::newRow("200 after 79 640 bytes, then reset")
        << QString::number(int(Act::EarlyOkThenReset)) << big << qint64(79640) << notAllOrCutOff;
    QTest::newRow("200 after 1 MiB, then the rest read")
        << QString::number(int(Act::EarlyOkThenRead)) << big << qint64(1 << 20) << notAll;
    QTest::newRow("reset in the middle of the body (the device killed)")
        << QString::number(int(Act::ResetMidBody)) << big << qint64(5 << 20) << cutOff;
    QTest::newRow("accepted, never read: timed out")
        << QString::number(int(Act::Hang)) << big << qint64(0)
        << didNotReach + "the display stopped answering.";
    QTest::newRow("nothing listens: refused")
        << "refused" << qint64(1000) << qint64(0)
        << didNotReach + "the display refused the connection.";
    QTest::newRow("no route to the display: unreachable")
        << "unreachable" << qint64(1000) << qint64(0)
        << didNotReach + "the display cannot be reached on the network.";
    QTest::newRow("rewritten in place while it goes")
        << QString::number(int(Act::PauseMidBody)) << qint64(16 << 20) << qint64(4 << 20)
        << "\u201cclip.mp4\u201d changed while it was being sent, so the display did not get it "
           "as it is. Send it again.";
}

void TestUploadOutcomes::uploadEndsAsTheWireSays()
{
    QFETCH(QString, device);
    QFETCH(qint64, fileSize);
    QFETCH(qint64, readFirst);
    QFETCH(QString, said);

    QString address = kDevice;
    std::unique_ptr<PlainDevice> plain;
    if (device == u"unreachable") {
        if (!onlyLoopbackRoutes())
            QSKIP("this namespace has routes beyond its loopback; no outside address is tried");
        address = QStringLiteral("192.0.2.1");
    } else if (device == u"refused") {
        address = QStringLiteral("127.0.0.3");
    } else {
        plain = std::make_unique<PlainDevice>();
        QVERIFY(plain->listen(PlainDevice::Act(device.toInt()), readFirst));
    }
    const bool paused = plain && device.toInt() == int(PlainDevice::Act::PauseMidBody);

    QTemporaryDir busDir;
    PrivateBus bus;
    if (!bus.start(busDir))
        QSKIP("dbus-daemon could not start a private bus");
    const QDBusConnection appSide = QDBusConnection::connectToBus(bus.address, "app");
    NotificationServer notifications;
    QDBusConnection serverSide = QDBusConnection::connectToBus(bus.address, "notifications");
    QVERIFY(serverSide.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                      &notifications, QDBusConnection::ExportAllSlots));
    QVERIFY(serverSide.registerService(QStringLiteral("org.freedesktop.Notifications")));
    auto cleanupBus = qScopeGuard([] {
        QDBusConnection::disconnectFromBus("app");
        QDBusConnection::disconnectFromBus("notifications");
    });

    RecordingAlertPresenter alerts;
    AlertPresenter::install(&alerts);
    auto uninstall = qScopeGuard([] { AlertPresenter::install(nullptr); });
    TestUploadWindow host;
    host.setDeviceIP(address);
    // The window does not come to the front after the drop here: the user is elsewhere.
    FileIntakeTiming timing{1h, 10ms, 700ms};
    const std::unique_ptr<FileIntakeController> intake = host.makeIntake(timing, &testHttpClient());
    intake->setNotifier(std::make_shared<FreedesktopNotifier>(appSide));
    host.window()->show();
    QWidget elsewhere;
    elsewhere.setAccessibleName(QStringLiteral("Another window"));
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &elsewhere);

    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("clip.mp4"), fileSize, 'a');
    QVERIFY(!path.isEmpty());
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(30, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host.fileUploadView(), &enter);
    QDropEvent drop(QPointF(30, 30), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host.fileUploadView(), &drop);
    QVERIFY(drop.isAccepted());

    UploadProgressView* rows = host.fileUploadView()->progressView();
    if (paused) {
        QTRY_VERIFY_WITH_TIMEOUT(plain->paused(), 10000);
        QVERIFY(!writeFile(dir, QStringLiteral("clip.mp4"), fileSize, 'b', true).isEmpty());
        plain->resume();
    }
    const bool sent = said.endsWith(u"was sent to the display.");
    if (sent)
        QTRY_VERIFY_WITH_TIMEOUT(rows->messageLabel(), 15000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(alerts.alerts.size(), size_t(1), 15000);
    QCOMPARE(rows->rowCount(), 0);

    // What the device read: all of it only where it read on to the end.
    if (plain && device.toInt() == int(PlainDevice::Act::Hang)) {
        QCOMPARE(plain->bodyRead(), 0);
    } else if (plain) {
        const qint64 all = plain->bodyLength();
        QCOMPARE_GT(all, fileSize);
        // The device reads at its own pace, behind what the kernel took: slow under the
        // sanitizers.
        if (sent || paused)
            QTRY_COMPARE_WITH_TIMEOUT(plain->bodyRead(), all, 30000);
        else if (device.toInt() != int(PlainDevice::Act::EarlyOkThenRead))
            QCOMPARE_LT(plain->bodyRead(), fileSize);
    }
    if (sent) {
        QCOMPARE(rows->messageLabel()->text(), said);
        QVERIFY(alerts.alerts.empty());
    } else {
        QCOMPARE(alerts.alerts[0].message, QStringLiteral("Failure"));
        QVERIFY2(said.split(u'|').contains(alerts.alerts[0].informativeText),
                 qPrintable(alerts.alerts[0].informativeText));
        QVERIFY(!rows->messageLabel());
    }
    QTRY_COMPARE(notifications.received.size(), 1);
    QCOMPARE(notifications.received[0].summary,
             sent ? QStringLiteral("Upload finished") : QStringLiteral("Upload failed"));
    QCOMPARE(notifications.received[0].body, sent ? said : alerts.alerts[0].informativeText);
}

QTEST_MAIN(TestUploadOutcomes)
#include "tst_uploadoutcomes.moc"

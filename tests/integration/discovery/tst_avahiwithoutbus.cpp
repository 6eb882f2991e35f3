#include "discovery/AvahiDiscovery.h"
#include "discovery/DeviceListPanel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// With no system bus at all the device list says discovery is unavailable, the app goes on, and
// the browser keeps trying until a bus (and avahi-daemon behind it) can be reached.
class AvahiWithoutBusTest : public QObject {
    Q_OBJECT
public:
    AvahiWithoutBusTest(QString busLink, QString realBus)
        : m_busLink(std::move(busLink)), m_realBus(std::move(realBus))
    {
    }

private slots:
    void busAppearingLaterIsPickedUp();

private:
    QString m_busLink;
    QString m_realBus;
};

void AvahiWithoutBusTest::busAppearingLaterIsPickedUp()
{
    const QString tool = qEnvironmentVariable("PELLORA_NETNS_TOOL");
    QVERIFY2(!tool.isEmpty(), "run this test through tests/harness/netns-avahi run");
    QVERIFY2(m_realBus.startsWith("unix:path="), qPrintable(m_realBus));
    QCOMPARE(QProcess::execute(tool, {"publish", "Quillet|Room 12|C0A8010A"}), 0);

    auto browser = std::make_unique<AvahiDiscovery>();
    browser->setRetryInterval(200ms);
    DeviceListPanel list(std::move(browser));
    QTRY_COMPARE_WITH_TIMEOUT(list.headerSubLabel()->text(),
                              DeviceListPanel::unavailableSubHeaderText(), 5000);
    QTest::qWait(600); // several attempts, each refused
    QCOMPARE(list.devicesTableView()->rowCount(), 0);

    QVERIFY(QFile::link(m_realBus.mid(int(qstrlen("unix:path="))), m_busLink));
    QTRY_COMPARE_WITH_TIMEOUT(list.headerSubLabel()->text(),
                              DeviceListPanel::availableSubHeaderText(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(list.pelloraDeviceHex(), QStringList{"C0A8010A"}, 20000);
}

int main(int argc, char* argv[])
{
    // libdbus reads the bus address once per process, so it is set before anything uses a bus:
    // a path with nothing behind it yet, which the test later links to the harness's bus.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString busLink = QDir(dir.path()).filePath(QStringLiteral("bus"));
    const QString realBus = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + busLink).toUtf8());

    QApplication app(argc, argv);
    AvahiWithoutBusTest test(busLink, realBus);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avahiwithoutbus.moc"

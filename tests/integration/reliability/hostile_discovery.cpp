#include "HostileInputsTest.h"
#include "discovery/DeviceRow.h"

#include <QProcess>
#include <QTest>

using namespace reliability;
using namespace hostile;

// --- DNS-SD ---------------------------------------------------------------------------------

void TestHostileInputs::serviceNameIsListed(const QString& serviceName, const QString& name,
                                            const QString& hex, const QString& address)
{
    QString error;
    const auto handle = harness({"publish", serviceName}, 30000, &error);
    QVERIFY2(handle, qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(m_list->pelloraDeviceHex().contains(hex), 20000);
    const int row = int(m_list->pelloraDeviceHex().indexOf(hex));
    QCOMPARE(m_list->pelloraDeviceNames().at(row), name);
    QCOMPARE(m_list->pelloraDeviceIPs().at(row), address);
    // Shown exactly as announced: never as markup.
    DeviceRow* cell = m_list->cellAtRow(row);
    QVERIFY(cell);
    QCOMPARE(cell->deviceNameLabel()->text(), name);
    QCOMPARE(cell->deviceNameLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(cell->deviceIPLabel()->text(), hex);
    QCOMPARE(cell->deviceIPLabel()->textFormat(), Qt::PlainText);

    QVERIFY(harness({"unpublish", *handle}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_list->pelloraDeviceHex().contains(hex), 20000);
    discoveryStillWorks();
}

void TestHostileInputs::serviceNameIsIgnored(const QString& serviceName)
{
    const QStringList before = m_list->pelloraDeviceHex();
    QString error;
    const auto handle = harness({"publish", serviceName}, 30000, &error);
    QVERIFY2(handle, qPrintable(error));
    // Resolved, then left out.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_log->contains(QStringLiteral("Resolved address for service ") + serviceName), 20000);
    QTest::qWait(200);
    QCOMPARE(m_list->pelloraDeviceHex(), before);
    QVERIFY(harness({"unpublish", *handle}));
    discoveryStillWorks();
}

void TestHostileInputs::serviceNameCannotBeAnnounced(const QString& serviceName)
{
    // DNS-SD carries at most 63 bytes of instance name, so no device can announce this one; the
    // decoding's own limits for long fields are in the discovery tables and the fuzz corpus.
    QVERIFY(!harness({"publish", serviceName}));
    discoveryStillWorks();
}

void TestHostileInputs::hundredDevicesAtOnce()
{
    const int before = int(m_list->pelloraDeviceHex().size());
    // One shell starts all hundred publishers side by side, so they announce at once and the
    // test's own process starts do not cost the main thread.
    QString script = QStringLiteral("for i in $(seq 0 99); do \"$0\" publish \"Quillet|Device "
                                    "$i|0A01$(printf %04X $i)\" & done; wait");
    const auto handles = [&]() -> std::optional<QStringList> {
        QProcess shell;
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, netnsTool()});
        if (!spinUntil([&] { return shell.state() == QProcess::NotRunning; }, 90000) ||
            shell.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }();
    QVERIFY(handles);
    QCOMPARE(handles->size(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_list->pelloraDeviceHex().size()), before + 100, 30000);
    QCOMPARE(m_list->devicesTableView()->rowCount(), before + 100);
    for (int i = 0; i < 100; ++i)
        QVERIFY(m_list->pelloraDeviceNames().contains(QStringLiteral("Device %1").arg(i)));

    QProcess ending;
    const QStringList endArgs =
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("for h in \"$@\"; do \"$0\" unpublish \"$h\" & done; wait"),
                    netnsTool()} +
        *handles;
    ending.start(QStringLiteral("bash"), endArgs);
    QVERIFY(spinUntil([&] { return ending.state() == QProcess::NotRunning; }, 90000));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_list->pelloraDeviceHex().size()), before, 30000);
    discoveryStillWorks();
}

void TestHostileInputs::discoveryStillWorks()
{
    const QString hex =
        QStringLiteral("0A0002%1").arg(++m_checks, 2, 16, QLatin1Char('0')).toUpper();
    const QString serviceName = QStringLiteral("Quillet|Check %1|%2").arg(m_checks).arg(hex);
    const auto handle = harness({"publish", serviceName});
    QVERIFY(handle);
    QTRY_VERIFY_WITH_TIMEOUT(m_list->pelloraDeviceHex().contains(hex), 20000);
    QVERIFY(harness({"unpublish", *handle}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_list->pelloraDeviceHex().contains(hex), 20000);
}

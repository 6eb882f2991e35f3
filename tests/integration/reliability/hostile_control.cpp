#include "HostileInputsTest.h"
#include "control/HttpClient.h"
#include "control/HttpTouchbackRequester.h"

#include <QMutex>
#include <QTest>

using namespace reliability;
using namespace hostile;

// --- Ping and touchback replies ------------------------------------------------------------

namespace {
// What a ping may add to the process while a hostile reply streams in (about 30 MiB for a 10 MiB
// reply in a plain build). AddressSanitizer keeps freed blocks in quarantine and pads every one,
// which makes the same work weigh about four times as much.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kPingMemoryBoundMiB = 200;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr qint64 kPingMemoryBoundMiB = 200;
#else
constexpr qint64 kPingMemoryBoundMiB = 100;
#endif
#else
constexpr qint64 kPingMemoryBoundMiB = 100;
#endif
} // namespace

void TestHostileInputs::pingStillWorks()
{
    const auto outcome = ping(kDevice);
    QVERIFY(spinUntil([&] { return outcome->count() > 0; }, 5000));
    QMutexLocker lock(&outcome->mutex);
    QVERIFY(outcome->ok);
    QCOMPARE(outcome->message, QStringLiteral("CAST_OFF"));
}

// A ping whose reply is hostile. `beforeClose`: the answer must be reported while the device
// keeps the connection open. `ifReported`: the only state word an answer may report; an
// exchange that fails (cut off at the reply limit, or ended by the device's close) is reported
// as a failed ping with no word.
void TestHostileInputs::pingReplyIsSurvived(const HostileHttpDevice::Plan& plan, bool beforeClose,
                                            const QString& ifReported)
{
    m_hostileControl->setPlan(plan);
    const qint64 memoryBefore = residentMiB();
    const int requestsBefore = m_hostileControl->requestsStarted();
    const auto outcome = ping(kHostileDevice);
    QVERIFY(spinUntil([&] { return m_hostileControl->requestsStarted() > requestsBefore; }, 5000));
    if (beforeClose)
        QVERIFY(spinUntil([&] { return outcome->count() > 0; }, 10000));
    // Whatever else comes, the ping never takes the memory with it.
    QTest::qWait(1500);
    QVERIFY2(residentMiB() - memoryBefore < kPingMemoryBoundMiB,
             qPrintable(QString::number(residentMiB() - memoryBefore)));
    m_hostileControl->closeAll();
    QVERIFY(spinUntil([] { return testHttpClient().outstandingRequests() == 0; }, 5000));
    QTest::qWait(50);
    {
        QMutexLocker lock(&outcome->mutex);
        QVERIFY(outcome->calls <= 1);
        if (outcome->calls == 1)
            QCOMPARE(outcome->message, outcome->ok ? ifReported : QString());
    }
    pingStillWorks();
}

// The touchback request's answer is only ever logged, whatever it is.
void TestHostileInputs::enableReplyIsSurvived(const HostileHttpDevice::Plan& plan)
{
    m_hostileControl->setPlan(plan);
    const qint64 memoryBefore = residentMiB();
    const int requestsBefore = m_hostileControl->requestsStarted();
    HttpTouchbackRequester(loopbackEnvironment()).requestTouchback(true, true, kHostileDevice);
    QVERIFY(spinUntil([&] { return m_hostileControl->requestsStarted() > requestsBefore; }, 5000));
    QTest::qWait(1500);
    QVERIFY2(residentMiB() - memoryBefore < 100,
             qPrintable(QString::number(residentMiB() - memoryBefore)));
    QVERIFY(m_hostileControl->lastRequestHead().startsWith(
        "GET /enableWifiTouchback?ip=127.0.0.1&enable=true"));
    m_hostileControl->closeAll();
    QVERIFY(spinUntil([] { return testHttpClient().outstandingRequests() == 0; }, 5000));
    QVERIFY(m_alerts.alerts.empty());
    pingStillWorks();
}

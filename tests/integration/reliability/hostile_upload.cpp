#include "HostileInputsTest.h"
#include "upload/UploadDataToHost.h"
#include "upload/UploadProgressView.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

using namespace reliability;
using namespace hostile;

namespace {
QByteArray boundaryOf(const RecordedRequest& request)
{
    return request.header("Content-Type").mid(int(strlen("multipart/form-data; boundary=")));
}
} // namespace

// --- File names -----------------------------------------------------------------------------

std::optional<RecordedRequest> TestHostileInputs::upload(const QString& path, const QString& device)
{
    m_host->setDeviceIP(device);
    auto restore = qScopeGuard([this] { m_host->setDeviceIP(kDevice); });
    const int before = m_device->requestCount();
    // The upload's row comes and goes; a fast one may do both between two looks.
    UploadProgressView* rows = m_host->fileUploadView()->progressView();
    int shown = 0;
    QMetaObject::Connection watch = connect(rows, &UploadProgressView::rowsChanged, this, [&] {
        if (rows->rowCount() > 0)
            ++shown;
    });
    auto unwatch = qScopeGuard([&] { disconnect(watch); });
    m_intake->uploadFileURL(QUrl::fromLocalFile(path));
    if (!spinUntil([&] { return (shown > 0 && rows->rowCount() == 0) || !m_alerts.alerts.empty(); },
                   20000))
        return std::nullopt;
    if (!m_alerts.alerts.empty())
        return std::nullopt;
    if (device != kDevice)
        return RecordedRequest{};
    if (!spinUntil([&] { return m_device->requestCount() > before; }, 5000))
        return std::nullopt;
    return m_device->requests().last();
}

void TestHostileInputs::fileNameIsSentCleaned(const QString& fileName,
                                              const QByteArray& srcfilename,
                                              const QByteArray& quotedName)
{
    const QString path = writePatternedFile(QDir(m_dir.path()), fileName, 5000);
    QVERIFY2(!path.isEmpty(), qPrintable(fileName));
    const auto request = upload(path, kDevice);
    QVERIFY(request);
    QVERIFY(m_alerts.alerts.empty());
    QCOMPARE(request->header("srcfilename"), srcfilename);
    QCOMPARE(request->header("filetype"), QByteArray("image/png"));
    // No header line of the name's own making.
    QCOMPARE(request->headerNames(), (QList<QByteArray>{"Host", "Content-Type", "Content-Length",
                                                        "srcfilename", "filetype", "Connection"}));
    QVERIFY(request->body.contains("; filename=\"" + quotedName + "\"\r\n"));
    // Every byte of the file, in a body of the protocol's layout.
    QCOMPARE(request->body, UploadDataToHost::makeMultipartBody(
                                readAll(path), "my-file", fileName,
                                QString::fromLatin1(boundaryOf(*request)), "image/png"));
    QVERIFY(QFile::remove(path));
}

void TestHostileInputs::droppedUrlWithParentStep()
{
    QDir dir(m_dir.path());
    QVERIFY(dir.mkpath("sub"));
    const QString path = writePatternedFile(dir, "up.png", 3000);
    const auto request = upload(dir.filePath("sub/../up.png"), kDevice);
    QVERIFY(request);
    QCOMPARE(request->header("srcfilename"), QByteArray("up.png"));
    QVERIFY(request->body.contains(readAll(path)));
    QVERIFY(m_alerts.alerts.empty());
}

void TestHostileInputs::uploadStillWorks()
{
    const QString path = writePatternedFile(QDir(m_dir.path()), "check.pdf", 1234);
    const auto request = upload(path, kDevice);
    QVERIFY(request);
    QCOMPARE(request->header("srcfilename"), QByteArray("check.pdf"));
    QVERIFY(request->body.contains(readAll(path)));
    QVERIFY(m_alerts.alerts.empty());
}

// --- Device replies -------------------------------------------------------------------------

void TestHostileInputs::uploadReplyIsSurvived(const HostileHttpDevice::Plan& plan)
{
    m_hostile->setPlan(plan);
    const qint64 bytesBefore = m_hostile->requestBodyBytes();
    const qint64 memoryBefore = residentMiB();
    const QString path = writePatternedFile(QDir(m_dir.path()), "reply.mp4", 200 * 1024);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(upload(path, kHostileDevice));
    // Over in well under the 60 s inactivity limit, with the whole file at the device, nothing
    // shown (whatever the device sent, it answered), and no reply kept past what is needed.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_hostile->requestBodyBytes() - bytesBefore > 200 * 1024);
    QVERIFY(m_alerts.alerts.empty());
    QVERIFY2(residentMiB() - memoryBefore < 64,
             qPrintable(QString::number(residentMiB() - memoryBefore)));
    m_hostile->closeAll();
    uploadStillWorks();
}

#include "upload/UploadDataToHost.h"

#include "base/Diagnostics.h"
#include "control/HttpClient.h"
#include "upload/MultipartBody.h"
#include "upload/MultipartBodyDevice.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <atomic>

namespace {
const QString kFieldName = QStringLiteral("my-file");
constexpr qint64 kUploadReplyLimitBytes = 1024 * 1024;

QString describeHeaders(const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QStringList fields;
    for (const auto& [name, value] : headers)
        fields << QString::fromUtf8(name) + QStringLiteral(": ") + QString::fromUtf8(value);
    return QLatin1Char('{') + fields.join(QStringLiteral(", ")) + QLatin1Char('}');
}
} // namespace

void UploadDataToHost::initWithFileType(std::optional<QString> fileType_,
                                        std::optional<QByteArray> data_,
                                        std::optional<QString> fileName_,
                                        std::optional<QString> selectedDeviceIP_)
{
    fileType = std::move(fileType_);
    data = std::move(data_);
    fileName = std::move(fileName_);
    selectedDeviceIP = std::move(selectedDeviceIP_);
}

QByteArray UploadDataToHost::makeMultipartBody(const QByteArray& data, const QString& fieldName,
                                               const QString& fileName, const QString& boundary,
                                               const QString& fileType)
{
    QByteArray body;
    body += multipartBodyPrefix(fieldName, fileName, boundary, fileType);
    body += data;
    body += multipartBodySuffix(boundary);
    return body;
}

UploadDataToHost::UploadDataToHost() : m_cancellation(std::make_shared<HttpCancellation>()) {}

void UploadDataToHost::cancel()
{
    m_cancellation->cancel();
}

UploadOutcome UploadDataToHost::judge(const HttpResult& result, qint64 bodyLength,
                                      const QString& name, bool cancelled, bool readFailed,
                                      const UploadFile* source)
{
    using Ending = UploadOutcome::Ending;
    using Failure = HttpResult::Failure;
    const auto failed = [](QString text) {
        return UploadOutcome{Ending::Failed, std::move(text)};
    };
    // The user ended it: whatever the device made of it, there is nothing to tell them.
    if (cancelled) {
        printLine(QStringLiteral("Upload cancelled"));
        return UploadOutcome{Ending::Cancelled, {}};
    }
    if (readFailed) {
        // Our own side failed, not the device: say so rather than fail silently.
        return failed(
            tr("\u201c%1\u201d could not be read while it was being sent.").arg(name));
    }
    // An answer that came before the device had the whole body is about a part of the file,
    // whatever it says, and so is one the connection broke off after.
    const bool answeredEarly =
        result.bodySentBeforeAnswer >= 0 && result.bodySentBeforeAnswer < bodyLength;
    if (result.isTransportError()) {
        qCInfo(lcUpload).noquote() << QStringLiteral("Upload failed: ") + result.transportError;
        if (answeredEarly)
            return failed(earlyAnswerText(name));
        // It had the whole body and answered, with more than any answer holds, which was cut
        // off unread: the file arrived as far as anyone can tell, so there is nothing to say.
        if (result.failureKind == Failure::Other && bodyLength > 0 &&
            result.bodySentBeforeAnswer >= bodyLength)
            return UploadOutcome{Ending::Failed, {}};
        switch (result.failureKind) {
        case Failure::Cancelled: // the program is quitting
            return UploadOutcome{Ending::Cancelled, {}};
        case Failure::Refused:
            return failed(tr("\u201c%1\u201d did not reach the display: the display refused "
                             "the connection.")
                              .arg(name));
        case Failure::Unreachable:
            return failed(tr("\u201c%1\u201d did not reach the display: the display cannot be "
                             "reached on the network.")
                              .arg(name));
        case Failure::TimedOut:
            return failed(tr("\u201c%1\u201d did not reach the display: the display stopped "
                             "answering.")
                              .arg(name));
        case Failure::CutOff:
            // All of it went out and the answer broke off: whether it arrived is not known.
            if (bodyLength > 0 && result.bodySent >= bodyLength)
                return failed(tr("The display did not confirm \u201c%1\u201d: the connection was "
                                 "cut off before its answer.")
                                  .arg(name));
            return failed(tr("\u201c%1\u201d did not reach the display: the connection was cut "
                             "off before the display had all of it.")
                              .arg(name));
        case Failure::None:
        case Failure::Other:
            break;
        }
        return failed(
            tr("\u201c%1\u201d did not reach the display: the connection failed.").arg(name));
    }
    printLine(result.description());
    if (result.ok() && (answeredEarly || result.bodySent < bodyLength))
        return failed(earlyAnswerText(name));
    if (source && source->changedSinceOpen())
        return failed(tr("\u201c%1\u201d changed while it was being sent, so the display did "
                         "not get it as it is. Send it again.")
                          .arg(name));
    if (result.statusCode == 500)
        return failed(tr("Server error while uploading. Please try again."));
    if (result.ok()) {
        printLine(QStringLiteral("Successfully uploaded"));
        return UploadOutcome{Ending::Sent, {}};
    }
    return failed(tr("File Upload failed."));
}

QString UploadDataToHost::earlyAnswerText(const QString& name)
{
    return tr("The display did not get all of \u201c%1\u201d: it answered before the whole "
              "file was sent.")
        .arg(name);
}

void UploadDataToHost::upload(QObject* context)
{
    printLine(QStringLiteral("Uploading..."));
    const std::shared_ptr<HttpCancellation> cancellation = m_cancellation;
    // Nothing to send: it ends unsent, after upload() has returned, as every upload does.
    auto endUnsent = [context, onEnded = onEnded] {
        if (onEnded)
            QTimer::singleShot(0, context, [onEnded] { onEnded(UploadOutcome{}); });
    };

    // Without an address, contents or a client there is no request to build; the intake tells
    // the user of the first two before it gets here.
    Q_ASSERT(httpClient);
    const bool hasContents = data.has_value() || fileSource != nullptr;
    if (!selectedDeviceIP || !hasContents || !httpClient) {
        endUnsent();
        return;
    }

    const QString boundary = makeUploadBoundary();
    const QUrl url(QStringLiteral("http://") + *selectedDeviceIP +
                       QStringLiteral(":5505/uploadfile"),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        endUnsent();
        return;
    }

    const QString name = fileName.value_or(QString());
    const QString type = fileType.value_or(QString());

    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.timeoutMs = silenceLimitMs;

    qint64 bodyLength = 0;
    auto readFailed = std::make_shared<std::atomic<bool>>(false);
    if (data) {
        request.body = makeMultipartBody(*data, kFieldName, name, boundary, type);
        bodyLength = request.body.size();
    } else {
        QByteArray prefix = multipartBodyPrefix(kFieldName, name, boundary, type);
        QByteArray suffix = multipartBodySuffix(boundary);
        bodyLength = prefix.size() + fileSource->size() + suffix.size();
        request.bodyLength = bodyLength;
        request.bodyDevice = [source = fileSource, prefix, suffix, readFailed]() {
            const qint64 length = source->size();
            return std::unique_ptr<QIODevice>(
                new MultipartBodyDevice(prefix, source->takeFile(), length, suffix, readFailed));
        };
    }

    // Names come from outside: without their control characters they cannot add header lines.
    request.headers = {
        {"Content-Type", "multipart/form-data; boundary=" + headerSafeText(boundary)},
        {"Content-Length", QByteArray::number(bodyLength)},
        {"srcfilename", headerSafeText(name)},
        {"filetype", headerSafeText(type)},
    };
    request.uploadProgress = onProgress;
    request.cancellation = cancellation;
    // Only the answer's status is read; its text is a line or two. An answer that goes on is
    // cut off long before it takes memory.
    request.replyLimitBytes = kUploadReplyLimitBytes;

    printLine(QStringLiteral("request: ") + describeHeaders(request.headers) + QLatin1Char(' ') +
              QString::number(bodyLength));

    httpClient->send(std::move(request), context,
                     [ended = onEnded, cancellation, readFailed, name, bodyLength,
                      source = fileSource](const HttpResult& result) {
                         const UploadOutcome outcome =
                             judge(result, bodyLength, name, cancellation->isCancelled(),
                                   readFailed->load(), source.get());
                         if (ended)
                             ended(outcome);
                     });
}

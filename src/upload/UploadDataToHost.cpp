#include "upload/UploadDataToHost.h"

#include "base/Diagnostics.h"
#include "base/MainThread.h"
#include "control/HttpClient.h"
#include "toolkit/AlertPresenter.h"
#include "upload/MultipartBody.h"
#include "upload/MultipartBodyDevice.h"

#include <QStringList>
#include <QUrl>
#include <atomic>

namespace {
const QString kFieldName = QStringLiteral("my-file");
constexpr qint64 kUploadReplyLimitBytes = 1024 * 1024;

// Posts progress to the main thread only when it moves by a thousandth, so a large file does
// not flood the window with events.
class ProgressThrottle {
public:
    explicit ProgressThrottle(std::function<void(qint64, qint64)> onProgress)
        : m_onProgress(std::move(onProgress))
    {
    }

    void operator()(qint64 sent, qint64 total)
    {
        if (total <= 0)
            return;
        const int permille = int(sent * 1000 / total);
        if (permille == m_lastPermille)
            return;
        m_lastPermille = permille;
        postToMainThread([onProgress = m_onProgress, sent, total] { onProgress(sent, total); });
    }

private:
    std::function<void(qint64, qint64)> m_onProgress;
    int m_lastPermille = -1;
};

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

void UploadDataToHost::showFailureAlert(const QString& text)
{
    AlertPresenter::current().show(Alert{QStringLiteral("Failure"), text, Alert::Style::Warning});
}

UploadDataToHost::UploadDataToHost() : m_cancellation(std::make_shared<HttpCancellation>()) {}

void UploadDataToHost::cancel()
{
    m_cancellation->cancel();
}

void UploadDataToHost::upload()
{
    printLine(QStringLiteral("Uploading..."));
    auto ended = [onEnded = onEnded] {
        if (onEnded)
            postToMainThread(onEnded);
    };
    const std::shared_ptr<HttpCancellation> cancellation = m_cancellation;

    // Without an address or contents there is no request to build; the intake tells the user
    // before it gets here.
    const bool hasContents = data.has_value() || fileSource != nullptr;
    if (!selectedDeviceIP || !hasContents) {
        ended();
        return;
    }

    const QString boundary = makeUploadBoundary();
    const QUrl url(QStringLiteral("http://") + *selectedDeviceIP +
                       QStringLiteral(":5505/uploadfile"),
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        ended();
        return;
    }

    const QString name = fileName.value_or(QString());
    const QString type = fileType.value_or(QString());

    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.timeoutMs = 60000;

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
    if (onProgress)
        request.uploadProgress = ProgressThrottle(onProgress);
    request.cancellation = cancellation;
    // Only the answer's status is read; its text is a line or two. An answer that goes on is
    // cut off long before it takes memory.
    request.replyLimitBytes = kUploadReplyLimitBytes;

    printLine(QStringLiteral("request: ") + describeHeaders(request.headers) + QLatin1Char(' ') +
              QString::number(bodyLength));

    HttpClient& client = httpClient ? *httpClient : HttpClient::shared();
    client.send(std::move(request), [ended, sent = onSent, cancellation, readFailed,
                                     name](std::optional<QByteArray> body,
                                           std::optional<HttpResponse> response,
                                           std::optional<QString> error) {
        ended();
        // The user ended it: whatever the device made of it, there is nothing to tell them.
        if (cancellation->isCancelled()) {
            printLine(QStringLiteral("Upload cancelled"));
            return;
        }
        if (readFailed->load()) {
            // Our own side failed, not the device: say so rather than fail silently.
            postToMainThread([name] {
                showFailureAlert(
                    QStringLiteral("\u201c%1\u201d could not be read while it was being sent.")
                        .arg(name));
            });
            return;
        }
        if (!isUsableCompletion(body, error) || !response)
            return;
        printLine(response->description());
        if (response->statusCode == 500) {
            postToMainThread([] {
                showFailureAlert(QStringLiteral("Server error while uploading. Please try again."));
            });
            return;
        }
        if (response->statusCode == 200) {
            printLine(QStringLiteral("Successfully uploaded"));
            if (sent)
                postToMainThread(sent);
            return;
        }
        postToMainThread([] { showFailureAlert(QStringLiteral("File Upload failed.")); });
    });
}

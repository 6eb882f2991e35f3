#pragma once

#include "upload/UploadFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class HttpCancellation;
class HttpClient;
struct HttpResult;
class QObject;

// How one upload ended, for its caller to tell the user.
struct UploadOutcome {
    enum class Ending { Sent, Failed, Cancelled };
    Ending ending = Ending::Failed;
    // Failed: the text of the "Failure" alert the user is shown; empty when they are told
    // nothing (nothing could be built to send).
    QString failureText;
};

// Sends one file to the paired device's upload server: POST http://<device>:5505/uploadfile with
// a multipart/form-data body whose only part, "my-file", is the file. How it ended goes back to
// the caller, which tells the user.
//
// The contents come from `data` (bytes in memory) or, for files of any size, from `fileSource`,
// which is streamed: the same bytes go out, but the file is never held in memory.
class UploadDataToHost {
    Q_DECLARE_TR_FUNCTIONS(UploadDataToHost)
public:
    UploadDataToHost();

    std::optional<QString> fileType;
    std::optional<QByteArray> data;
    std::optional<QString> fileName;
    std::optional<QString> selectedDeviceIP;

    // Used when `data` is absent: the opened file, read while the body goes out.
    std::shared_ptr<UploadFile> fileSource;
    // Both run on the context's thread, and not at all once the context is gone. Progress comes
    // in body bytes (sent, in all), a few hundred times per upload at most; `onEnded` comes once,
    // however the upload ends, never before upload() has returned.
    std::function<void(qint64, qint64)> onProgress;
    std::function<void(const UploadOutcome&)> onEnded;
    // The client that sends the request; required.
    HttpClient* httpClient = nullptr;
    // No byte either way for this long ends the upload as timed out.
    int silenceLimitMs = 60000;

    // Stores the four values, replacing the earlier ones.
    void initWithFileType(std::optional<QString> fileType, std::optional<QByteArray> data,
                          std::optional<QString> fileName, std::optional<QString> selectedDeviceIP);

    // Builds the request and starts it; returns before any reply. Call it on the context's
    // thread.
    void upload(QObject* context);

    // Ends what upload() has started, from any thread, at any time (before upload(): it sends
    // nothing): nothing more is sent, the device sees the upload broken off, and it ends as
    // cancelled. The handle does the same for whoever outlives this object (a progress row).
    void cancel();
    std::shared_ptr<HttpCancellation> cancellation() const { return m_cancellation; }

    static QByteArray makeMultipartBody(const QByteArray& data, const QString& fieldName,
                                        const QString& fileName, const QString& boundary,
                                        const QString& fileType);

    // How an upload of `bodyLength` body bytes ended, from the client's result and what our
    // side saw (a cancel, a failed read, the file as it is now).
    static UploadOutcome judge(const HttpResult& result, qint64 bodyLength, const QString& name,
                               bool cancelled, bool readFailed, const UploadFile* source);

private:
    static QString earlyAnswerText(const QString& name);
    std::shared_ptr<HttpCancellation> m_cancellation;
};

#pragma once

#include "upload/UploadFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class HttpCancellation;
class HttpClient;

// Sends one file to the paired device's upload server: POST http://<device>:5505/uploadfile with
// a multipart/form-data body whose only part, "my-file", is the file. Only an error status of
// the device's answer reaches the user, as an alert.
//
// The contents come from `data` (bytes in memory) or, for files of any size, from `fileSource`,
// which is streamed: the same bytes go out, but the file is never held in memory.
class UploadDataToHost {
public:
    UploadDataToHost();

    std::optional<QString> fileType;
    std::optional<QByteArray> data;
    std::optional<QString> fileName;
    std::optional<QString> selectedDeviceIP;

    // Used when `data` is absent: the opened file, read while the body goes out.
    std::shared_ptr<UploadFile> fileSource;
    // All run on the main thread. Progress comes in body bytes (sent, in all), a few hundred
    // times per upload at most; `onSent` comes when the device has taken the file (status 200);
    // `onEnded` comes once, however the upload ends.
    std::function<void(qint64, qint64)> onProgress;
    std::function<void()> onSent;
    std::function<void()> onEnded;
    // The client that sends the request; null: the shared one.
    HttpClient* httpClient = nullptr;

    // Stores the four values, replacing the earlier ones.
    void initWithFileType(std::optional<QString> fileType, std::optional<QByteArray> data,
                          std::optional<QString> fileName, std::optional<QString> selectedDeviceIP);

    // Builds the request and starts it; returns before any reply.
    void upload();

    // Ends what upload() has started, from any thread, at any time (before upload(): it sends
    // nothing): nothing more is sent, the device sees the upload broken off, and no failure
    // alert follows. The handle does the same for whoever outlives this object (a progress row).
    void cancel();
    std::shared_ptr<HttpCancellation> cancellation() const { return m_cancellation; }

    static QByteArray makeMultipartBody(const QByteArray& data, const QString& fieldName,
                                        const QString& fileName, const QString& boundary,
                                        const QString& fileType);

    // The "Failure" alert (warning style). Main thread only.
    static void showFailureAlert(const QString& text);

private:
    std::shared_ptr<HttpCancellation> m_cancellation;
};

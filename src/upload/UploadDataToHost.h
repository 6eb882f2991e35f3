#pragma once

#include "UploadFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;

// Sends one file to the paired device's upload server: POST http://<device>:5505/uploadfile with
// a multipart/form-data body whose only part, "my-file", is the file. Only an error status of
// the device's answer reaches the user, as an alert.
//
// The contents come from `data` (bytes in memory) or, for files of any size, from `fileSource`,
// which is streamed: the same bytes go out, but the file is never held in memory.
class UploadDataToHost {
public:
    UploadDataToHost() = default;

    std::optional<QString> fileType;
    std::optional<QByteArray> data;
    std::optional<QString> fileName;
    std::optional<QString> selectedDeviceIP;

    // Used when `data` is absent: the opened file, read while the body goes out.
    std::shared_ptr<UploadFile> fileSource;
    // Both run on the main thread. Progress comes in body bytes (sent, in all), a few hundred
    // times per upload at most; `onEnded` comes once, however the upload ends.
    std::function<void(qint64, qint64)> onProgress;
    std::function<void()> onEnded;
    // The client that sends the request; null: the shared one.
    HttpClient* httpClient = nullptr;

    // Stores the four values, replacing the earlier ones.
    void initWithFileType(std::optional<QString> fileType, std::optional<QByteArray> data,
                          std::optional<QString> fileName, std::optional<QString> selectedDeviceIP);

    // Builds the request and starts it; returns before any reply.
    void upload();

    static QByteArray makeMultipartBody(const QByteArray& data, const QString& fieldName,
                                        const QString& fileName, const QString& boundary,
                                        const QString& fileType);

    // The "Failure" alert (warning style). Main thread only.
    static void showFailureAlert(const QString& text);
};

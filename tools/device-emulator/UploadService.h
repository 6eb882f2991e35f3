#pragma once

#include "HttpServer.h"

class UploadStore;

// The device's upload server: POST /uploadfile with one multipart part "my-file", stored in the
// upload folder. The answer status can be set (a device that fails with 500 or 404).
class UploadService : public HttpService {
public:
    explicit UploadService(UploadStore* store);

    void setAnswerStatus(int status) { m_status = status; }
    int answerStatus() const { return m_status; }
    void setMaxBodyBytes(qint64 bytes) { m_maxBodyBytes = bytes; }

    std::unique_ptr<HttpBodySink> beginBody(const HttpRequest& request,
                                            std::optional<HttpResponse>* answer) override;
    void handle(const HttpRequest& request, HttpBodySink* sink, const HttpReply& reply) override;

private:
    UploadStore* m_store;
    int m_status = 200;
    qint64 m_maxBodyBytes = 0;
};

#pragma once

#include "control/HttpClient.h"

#include <QMutex>
#include <vector>

// An HttpClient double for unit tests: keeps each request with its completion, sends nothing,
// and completes a request only when the test says so, on the thread the test calls from.
class RecordingHttpClient final : public HttpClient {
public:
    void send(HttpRequest request, HttpCompletion completion) override
    {
        QMutexLocker lock(&m_mutex);
        m_sent.push_back({std::move(request), std::move(completion)});
    }
    int outstandingRequests() const override
    {
        QMutexLocker lock(&m_mutex);
        return int(m_sent.size());
    }

    int sentCount() const { return outstandingRequests(); }
    HttpRequest request(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_sent.at(size_t(i)).request;
    }
    void complete(int i, std::optional<QByteArray> body, std::optional<HttpResponse> response,
                  std::optional<QString> error)
    {
        HttpCompletion completion;
        {
            QMutexLocker lock(&m_mutex);
            completion = m_sent.at(size_t(i)).completion;
        }
        completion(std::move(body), std::move(response), std::move(error));
    }
    static HttpResponse responseWithStatus(int status, const QUrl& url = {})
    {
        HttpResponse response;
        response.statusCode = status;
        response.url = url;
        return response;
    }

private:
    struct Sent {
        HttpRequest request;
        HttpCompletion completion;
    };
    mutable QMutex m_mutex;
    std::vector<Sent> m_sent;
};

#pragma once

#include "control/HttpClient.h"

#include <QMutex>
#include <vector>

// An HttpClient double for unit tests: keeps each request with what delivers its result, sends
// nothing, and ends a request only when the test says so (from any thread). The result reaches
// the request's context as the real client's does: on its thread, through its event loop.
class RecordingHttpClient final : public HttpClient {
public:
    void send(HttpRequest request, QObject* context, HttpHandler handler) override
    {
        HttpDelivery delivery(context, std::move(handler), request.uploadProgress);
        QMutexLocker lock(&m_mutex);
        m_sent.push_back({std::move(request), std::move(delivery)});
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
    void complete(int i, HttpResult result) { delivery(i).finish(std::move(result)); }
    void reportProgress(int i, qint64 sent, qint64 total) { delivery(i).progress(sent, total); }

private:
    HttpDelivery delivery(int i) const
    {
        QMutexLocker lock(&m_mutex);
        return m_sent.at(size_t(i)).delivery;
    }
    struct Sent {
        HttpRequest request;
        HttpDelivery delivery;
    };
    mutable QMutex m_mutex;
    std::vector<Sent> m_sent;
};

#pragma once

#include "HttpClient.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

// Sends streamed request bodies (HttpRequest::bodyDevice) over a plain socket, one thread per
// request, in reads of 1 MiB. QNetworkAccessManager hands every 16 KiB of an upload body from the
// thread that owns the device to its own network thread and back, which costs about three times
// the CPU of the transfer itself; a large file to a fast device spends most of its time there.
//
// It keeps HttpClient's contract: the request starts at once, ends promptly when its
// cancellation is cancelled, and the completion runs once on a background thread (the request's
// own) with body, response and error as HttpClient gives them. Plain http only, HTTP/1.1, one
// connection per request.
class StreamedUploadClient final : public HttpClient {
public:
    static StreamedUploadClient& shared();

    StreamedUploadClient() = default;
    ~StreamedUploadClient() override;

    void send(HttpRequest request, HttpCompletion completion) override;
    int outstandingRequests() const override { return m_outstanding.load(); }

    // Ends every running request (its completion sees an error) and waits for their threads.
    void shutdown();

private:
    void run(HttpRequest request, HttpCompletion completion);

    std::atomic<int> m_outstanding{0};
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::set<int> m_sockets;
    bool m_stopping = false;
};

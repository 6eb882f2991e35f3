#pragma once

#include "control/HttpClient.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// HttpClient on libcurl's multi interface, with one thread of its own that runs every transfer
// and hands each result to its context's thread. Each request gets a connection of its own, closed
// after it (and says "Connection: close"), so no request is ever resent on a connection that died.
// It follows no redirect (a 3xx is the answer), uses no proxy whatever the environment says, and
// carries only the headers its caller set plus what HTTP/1.1 needs (Host, Content-Length for a
// body): libcurl's own "Accept: */*", "Expect: 100-continue" and form Content-Type are removed.
// Interim 1xx replies are skipped. A request ends with a transport error after timeoutMs without
// a byte either way (or while connecting), or after answerLimitMs in all when it has one.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void send(HttpRequest request, QObject* context, HttpHandler handler) override;
    int outstandingRequests() const override { return m_outstanding.load(); }

    // Ends every request under way at once (each ends as a transport failure, handed to its
    // context) and stops the thread; requests sent afterwards are dropped. For quit: nothing
    // waits for a device, and a half-sent body is broken off, never finished.
    void shutdown();
    // Shuts down as the application quits, for the client that lives as long as the program.
    void shutdownAtQuit();

    struct Loop; // the thread's side: the multi handle and its transfers

private:
    std::shared_ptr<Loop> m_loop;
    std::thread m_thread;
    std::atomic<int> m_outstanding{0};
    std::once_flag m_shutdownOnce;
};

// The HTTP client's reading of the device's reply to an upload (a body streamed from a device):
// whatever bytes a device sends back (then closing the connection), over a real loopback
// connection. The completion must come exactly
// once, as an answer (a status of three digits, a body no larger than the client keeps) or as a
// transport failure (an error, nothing else), and the framing arithmetic must hold for any
// length or chunk size (UBSan watches it).
//
// Input: the reply's bytes.

#include "FuzzSupport.h"
#include "ReplyingDevice.h"
#include "control/CurlHttpClient.h"

#include <QBuffer>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
    std::optional<QByteArray> body;
    std::optional<HttpResponse> response;
    std::optional<QString> error;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ReplyingDevice device;
    static const bool listening = device.listen();
    FUZZ_CHECK(listening);
    static CurlHttpClient client;
    device.setReply(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/uploadfile").arg(device.port()));
    request.method = "POST";
    request.timeoutMs = 2000;
    request.bodyLength = 4;
    request.bodyDevice = [] {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData("body");
        buffer->open(QIODevice::ReadOnly);
        return std::unique_ptr<QIODevice>(std::move(buffer));
    };
    auto outcome = std::make_shared<Outcome>();
    client.send(std::move(request),
                [outcome](std::optional<QByteArray> body, std::optional<HttpResponse> response,
                          std::optional<QString> error) {
                    std::lock_guard lock(outcome->mutex);
                    ++outcome->calls;
                    outcome->body = std::move(body);
                    outcome->response = std::move(response);
                    outcome->error = std::move(error);
                    outcome->done.notify_all();
                });
    {
        std::unique_lock lock(outcome->mutex);
        FUZZ_CHECK(outcome->done.wait_for(lock, std::chrono::seconds(8),
                                          [&] { return outcome->calls > 0; }));
    }
    // The request is over on the client's side too before the next input, so libFuzzer's
    // malloc/free count, and its leak check, see one whole exchange.
    for (int i = 0; i < 20000 && client.outstandingRequests() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    std::unique_lock lock(outcome->mutex);
    FUZZ_CHECK(outcome->calls == 1);
    if (outcome->error) {
        FUZZ_CHECK(!outcome->body && !outcome->response);
    } else {
        FUZZ_CHECK(outcome->body && outcome->response);
        FUZZ_CHECK(outcome->response->statusCode >= 100 && outcome->response->statusCode <= 999);
        // Never more of the reply than is needed: the reply's bytes are all there is.
        FUZZ_CHECK(outcome->body->size() <= qsizetype(size));
    }
    return 0;
}

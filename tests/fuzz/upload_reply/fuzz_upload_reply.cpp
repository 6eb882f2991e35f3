// The HTTP client's reading of the device's reply to an upload (a body streamed from a device):
// whatever bytes a device sends back (then closing the connection), over a real loopback
// connection. The result must come exactly
// once, to the caller's thread, as an answer (a status of three digits, a body no larger than the
// client keeps) or as a transport failure (an error, nothing else), and the framing arithmetic must
// hold for any length or chunk size (UBSan watches it).
//
// Input: the reply's bytes.

#include "FuzzSupport.h"
#include "ReplyingDevice.h"
#include "control/CurlHttpClient.h"

#include <QBuffer>

namespace {

struct Outcome {
    int calls = 0;
    HttpResult result;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ReplyingDevice device;
    static const bool listening = device.listen();
    FUZZ_CHECK(listening);
    static CurlHttpClient client;
    static QObject& context = resultContext();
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
    client.send(std::move(request), &context, [outcome](const HttpResult& result) {
        ++outcome->calls;
        outcome->result = result;
    });
    // The request is over on the client's side too before the next input, and its delivery
    // gone, so libFuzzer's malloc/free count, and its leak check, see one whole exchange.
    FUZZ_CHECK(deliverPostedUntil(
        [&] { return outcome->calls > 0 && client.outstandingRequests() == 0; }));
    deliverPostedUntil([] { return true; });
    FUZZ_CHECK(outcome->calls == 1);
    const HttpResult& result = outcome->result;
    if (result.isTransportError()) {
        FUZZ_CHECK(result.body.isEmpty() && result.headers.isEmpty());
    } else {
        FUZZ_CHECK(result.statusCode >= 100 && result.statusCode <= 999);
        // Never more of the reply than is needed: the reply's bytes are all there is.
        FUZZ_CHECK(result.body.size() <= qsizetype(size));
    }
    return 0;
}

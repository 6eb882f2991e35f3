// The heartbeat ping's reading of the device's reply: any status, any body bytes, answered
// through a client double that hands the result over at once. The handler must be called exactly
// once with the flag and state word that the protocol's rules give, worked out here independently:
// only a 200 is alive; its body counts only as well-formed UTF-8, and then "CAST_OFF" wins
// over "Device is busy", both case-sensitive, anywhere in the text. A transport failure is a
// failed ping.
//
// Input: one byte choosing the outcome (status or failure), then the body.

#include "FuzzSupport.h"
#include "base/Diagnostics.h"
#include "control/HttpClient.h"
#include "control/PingServer.h"

namespace {

class AnsweringClient final : public HttpClient {
public:
    HttpResult result;
    int sent = 0;

    void send(HttpRequest, QObject*, HttpHandler handler) override
    {
        ++sent;
        handler(result);
    }
    int outstandingRequests() const override { return 0; }
};

constexpr int kStatuses[] = {200, 200, 200, 200, 201, 204, 299, 301, 400, 404, 500, 503, 0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        setPrintLineSink([](const QString&) {});
        return true;
    }();
    (void)quiet;

    FuzzInput in(data, size);
    const uint8_t choice = in.byte();
    const QByteArray body = in.rest();

    AnsweringClient client;
    const bool transportFailure = choice == 0xFF;
    const int status = kStatuses[choice % std::size(kStatuses)];
    if (transportFailure)
        client.result = HttpResult::failure(QStringLiteral("Connection refused"));
    else if (status == 0) // a reply that is not an HTTP reply
        client.result = HttpResult::failure(QStringLiteral("The device's answer is not HTTP"));
    else
        client.result = HttpResult::answer(
            status, QUrl(QStringLiteral("http://127.0.0.2:5000/pingServerWithIP")), {}, body);

    ControlEnvironment environment;
    environment.localIPAddress = [](const std::optional<QString>&) {
        return QStringLiteral("127.0.0.1");
    };
    environment.httpClient = &client;
    PingServer ping(environment);

    int calls = 0;
    bool ok = false;
    QString message;
    ping.pingServerHeartbeatWithSelectedDeviceIP(QStringLiteral("127.0.0.2"), nullptr,
                                                 [&](bool okArg, const QString& messageArg) {
                                                     ++calls;
                                                     ok = okArg;
                                                     message = messageArg;
                                                 });
    FUZZ_CHECK(client.sent == 1);
    FUZZ_CHECK(calls == 1);
    if (transportFailure || status != 200) {
        FUZZ_CHECK(!ok);
        FUZZ_CHECK(message.isEmpty());
        return 0;
    }
    FUZZ_CHECK(ok);
    const bool text = isWellFormedUtf8(body);
    // In well-formed UTF-8 an ASCII word is in the text exactly when its bytes are in the body.
    QString expected;
    if (text && body.contains("CAST_OFF"))
        expected = QStringLiteral("CAST_OFF");
    else if (text && body.contains("Device is busy"))
        expected = QStringLiteral("DEVICE_BUSY");
    FUZZ_CHECK(message == expected);
    return 0;
}

// The control clients' reading of whatever a device answers on port 5000, through the real HTTP
// client over a real loopback connection: the heartbeat ping and the cast trigger. Whatever the
// bytes (then a close), the ping's handler runs exactly once, with a state word only when the
// flag is true, and the cast trigger's result is the device's address or a text. For a reply of
// the plain form "HTTP/1.x NNN reason", one Content-Length, the body, the outcome is worked out
// here from the protocol's rules and must match: only a 200 is alive, its body counts only as
// well-formed UTF-8, "CAST_OFF" wins over "Device is busy"; the cast trigger keeps any status's
// body, with invalid bytes as U+FFFD.
//
// Input: one byte (even: a ping, odd: the cast trigger), then the reply's bytes.

#include "FuzzSupport.h"
#include "ReplyingDevice.h"
#include "base/Diagnostics.h"
#include "control/CurlHttpClient.h"
#include "control/PingServer.h"
#include "control/TriggerCastingApp.h"

#include <QRegularExpression>
#include <unistd.h>

namespace {

// The control port is fixed, so each fuzzing process takes a loopback address of its own.
QString listenOnControlPort(ReplyingDevice& device)
{
    for (quint32 attempt = 0; attempt < 4096; ++attempt) {
        const quint32 n = (quint32(::getpid()) + attempt * 7919u) % 0xFFFFu;
        const quint32 host = (127u << 24) | ((1u + n / 255u) << 16) | ((n % 255u) << 8) | 1u;
        if (device.listen(host, 5000))
            return QStringLiteral("127.%1.%2.1").arg((host >> 16) & 0xFF).arg((host >> 8) & 0xFF);
    }
    FUZZ_CHECK(!"no loopback address with a free port 5000");
    return {};
}

// A reply of the plain form, read by the protocol's rules: its status and body.
struct PlainReply {
    int status = 0;
    QByteArray body;
};
std::optional<PlainReply> plainReply(const QByteArray& reply)
{
    static const QRegularExpression head(QStringLiteral(
        "\\AHTTP/1\\.[01] ([2-5][0-9][0-9]) [ -~]*\r\nContent-Length: ([0-9]{1,6})\r\n\r\n"));
    const QString latin = QString::fromLatin1(reply);
    const QRegularExpressionMatch match = head.match(latin);
    if (!match.hasMatch())
        return std::nullopt;
    const int status = match.captured(1).toInt();
    const qsizetype length = match.captured(2).toLongLong();
    const QByteArray body = reply.mid(match.capturedLength());
    if (body.size() != length || status == 204 || status == 304)
        return std::nullopt;
    return PlainReply{status, body};
}

struct PingOutcome {
    int calls = 0;
    bool ok = false;
    QString message;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        setPrintLineSink([](const QString&) {});
        return true;
    }();
    (void)quiet;
    static ReplyingDevice device;
    static const QString address = listenOnControlPort(device);
    static CurlHttpClient client;
    static QObject& context = resultContext();

    FuzzInput in(data, size);
    const bool isPing = (in.byte() & 1) == 0;
    const QByteArray reply = in.rest();
    device.setReply(reply);

    ControlEnvironment environment;
    environment.localIPAddress = [](const std::optional<QString>&) {
        return QStringLiteral("127.0.0.1");
    };
    environment.httpClient = &client;
    const std::optional<PlainReply> plain = plainReply(reply);

    if (isPing) {
        auto outcome = std::make_shared<PingOutcome>();
        PingServer(environment)
            .pingServerHeartbeatWithSelectedDeviceIP(address, &context,
                                                     [outcome](bool ok, const QString& message) {
                                                         ++outcome->calls;
                                                         outcome->ok = ok;
                                                         outcome->message = message;
                                                     });
        FUZZ_CHECK(deliverPostedUntil(
            [&] { return outcome->calls > 0 && client.outstandingRequests() == 0; }));
        deliverPostedUntil([] { return true; });
        FUZZ_CHECK(outcome->calls == 1);
        FUZZ_CHECK(outcome->ok || outcome->message.isEmpty());
        FUZZ_CHECK(outcome->message.isEmpty() || outcome->message == QLatin1String("CAST_OFF") ||
                   outcome->message == QLatin1String("DEVICE_BUSY"));
        if (outcome->ok)
            FUZZ_CHECK(reply.startsWith("HTTP/") && reply.contains(" 200"));
        if (plain) {
            FUZZ_CHECK(outcome->ok == (plain->status == 200));
            QString expected;
            if (plain->status == 200 && isWellFormedUtf8(plain->body)) {
                if (plain->body.contains("CAST_OFF"))
                    expected = QStringLiteral("CAST_OFF");
                else if (plain->body.contains("Device is busy"))
                    expected = QStringLiteral("DEVICE_BUSY");
            }
            FUZZ_CHECK(outcome->message == expected);
        }
        return 0;
    }

    TriggerCastingApp cast(environment);
    cast.triggerCastServiceWithSelectedDeviceIP(address);
    FUZZ_CHECK(deliverPostedUntil([&] { return client.outstandingRequests() == 0; }));
    deliverPostedUntil([] { return true; }); // the result, then the delivery's end
    const std::optional<QString> result = cast.obtainedDeviceIP();
    FUZZ_CHECK(result.has_value());
    if (plain)
        FUZZ_CHECK(*result == QString::fromUtf8(plain->body));
    return 0;
}

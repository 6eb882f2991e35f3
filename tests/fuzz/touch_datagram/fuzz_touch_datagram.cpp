// A stream of touch datagrams, each as the receiver hands it on: parsed, then given to one
// MouseSimulate with a recording sink, a clock the input moves and a sleep that only counts.
// Every posted event is checked against a model of the protocol's rules (first event of the
// datagram only, four fields, exact words, scaling to the screen, the release state machine
// with its inclusive 800 ms and 50-point limits), and each event's position must convert to an
// X pixel without undefined behaviour, the same way on both axes.
//
// Input: a screen byte, then records separated by 0xFF: a clock byte (8 ms steps) and the
// datagram's bytes. (0xFF never occurs in UTF-8, so no valid datagram is lost to the separator.)
// With the screen byte's top bit set, each record also carries the socket's metadata ahead of
// the datagram: a sender byte (bit 0: a stranger rather than the device, bit 1: an IPv6 sender)
// and recvmsg's control buffer as a length byte and that many bytes. It is read as the receiver
// reads it and admitted against a fixed network, and only admitted datagrams reach the synthesizer.
// Runs with -max_len=512 (see flags): longer inputs only repeat what shorter ones reach, at a
// tenth of the speed.

#include "FuzzSupport.h"
#include "base/Diagnostics.h"
#include "touchback/MouseSimulate.h"
#include "touchback/PointerPosting.h"
#include "touchback/TouchAdmission.h"
#include "touchback/TouchDatagram.h"

#include <QLoggingCategory>
#include <algorithm>
#include <arpa/inet.h>
#include <cmath>
#include <cstring>
#include <netinet/in.h>
#include <vector>

namespace {

class RecordingSink final : public MouseEventSink {
public:
    std::vector<MouseEvent> events;
    void post(const MouseEvent& event) override { events.push_back(event); }
};

// The size the synthesizer scales to, and the monitor (device pixels) the backends post onto.
struct Screen {
    QSizeF size;
    QSize monitor;
};

const Screen kScreens[] = {
    {{1440, 900}, {1440, 900}},
    {{2560, 1440}, {2560, 1440}},
    {{1280, 800}, {1920, 1200}},
    {{800, 600}, {1, 1}},
};

// The release state machine, from the protocol's table.
struct Model {
    int singleClickCount = 0;
    qint64 mouseUpTime = 0;
    QPointF mouseUpPoint{0, 0};
    int sleeps = 0;

    void apply(const QString& word, QPointF p, qint64 now, std::vector<MouseEvent>& out)
    {
        auto post = [&](MouseEventType t, std::optional<int> cs = {}) {
            out.push_back(MouseEvent{t, p, MouseButton::Left, cs});
        };
        if (word == QLatin1String("DOWN")) {
            post(MouseEventType::LeftMouseDown);
        } else if (word == QLatin1String("MOVE")) {
            post(MouseEventType::LeftMouseDragged);
        } else if (word == QLatin1String("UP")) {
            if (singleClickCount == 0) {
                singleClickCount = 1;
                mouseUpTime = now;
                mouseUpPoint = p;
                post(MouseEventType::LeftMouseUp);
                return;
            }
            singleClickCount = 0;
            if (now - mouseUpTime > 800) {
                post(MouseEventType::LeftMouseUp);
                return;
            }
            const float d =
                std::hypotf(float(mouseUpPoint.x() - p.x()), float(mouseUpPoint.y() - p.y()));
            if (d <= 50.0f) {
                post(MouseEventType::LeftMouseDown, 1);
                post(MouseEventType::LeftMouseUp, 1);
                ++sleeps;
                post(MouseEventType::LeftMouseDown, 2);
                post(MouseEventType::LeftMouseUp, 2);
            } else {
                post(MouseEventType::LeftMouseUp);
            }
        }
    }
};

bool isPlainInteger(const QString& s)
{
    if (s.isEmpty() || s.size() > 15)
        return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isDigit() && s[i].unicode() < 128) && !(i == 0 && s[i] == u'-' && s.size() > 1))
            return false;
    return true;
}

bool samePoint(QPointF a, QPointF b)
{
    // Bit-for-bit: the synthesizer neither rounds nor clamps.
    return (a.x() == b.x() || (std::isnan(a.x()) && std::isnan(b.x()))) &&
           (a.y() == b.y() || (std::isnan(a.y()) && std::isnan(b.y())));
}

std::optional<QPoint> expectedPixel(QPointF p, QSize monitor)
{
    const double x = std::floor(p.x());
    const double y = std::floor(p.y());
    const auto fits = [](double v) {
        return std::isfinite(v) && v >= -32768.0 && v <= 32767.0;
    };
    if (!fits(x) || !fits(y))
        return std::nullopt;
    // Kept on the monitor: a touch never lands on a neighbouring one.
    return QPoint(std::clamp(int(x), 0, monitor.width() - 1),
                  std::clamp(int(y), 0, monitor.height() - 1));
}

// The device 10.0.0.5 behind interface 2, which carries 10.0.0.1, this computer's address.
constexpr quint32 kDevice = 0x0A000005, kStranger = 0x0A000007, kOwn = 0x0A000001;
constexpr int kFacing = 2;

class FixedRoutes final : public TouchRoutes {
public:
    int interfaceTowards(quint32 device) const override { return device == kDevice ? kFacing : 0; }
    bool isAddressOn(quint32 address, int interfaceIndex) const override
    {
        return address == kOwn && interfaceIndex == kFacing;
    }
};

// Whether `origin` is the packet information of a control message that lies wholly inside
// `control` at an aligned offset: whatever the walk found must be there.
bool isPktinfoIn(const QByteArray& control, const DatagramOrigin& origin)
{
    for (qsizetype at = 0; at + qsizetype(CMSG_LEN(sizeof(in_pktinfo))) <= control.size();
         at += qsizetype(CMSG_ALIGN(1))) {
        cmsghdr header;
        std::memcpy(&header, control.constData() + at, sizeof header);
        if (header.cmsg_level != IPPROTO_IP || header.cmsg_type != IP_PKTINFO ||
            header.cmsg_len < CMSG_LEN(sizeof(in_pktinfo)))
            continue;
        in_pktinfo info;
        std::memcpy(&info, control.constData() + at + CMSG_LEN(0), sizeof info);
        if (ntohl(info.ipi_addr.s_addr) == origin.destination &&
            info.ipi_ifindex == origin.interfaceIndex)
            return true;
    }
    return false;
}

// Reads one record's metadata and says whether the receiver would act on its datagram,
// checking the reading and the admission against the rules on the way.
bool admitted(FuzzInput& in)
{
    static TouchWindow window;
    static const FixedRoutes routes;
    static const TouchAdmission admission(window, routes);
    window.open(kDevice);

    const uint8_t sender = in.byte();
    QByteArray control;
    for (int n = in.byte(); n > 0 && !in.atEnd(); --n)
        control += char(in.byte());
    sockaddr_storage from{};
    socklen_t length = sizeof(sockaddr_in);
    if (sender & 2) {
        from.ss_family = AF_INET6;
        length = sizeof(sockaddr_in6);
    } else {
        sockaddr_in in4{};
        in4.sin_family = AF_INET;
        in4.sin_addr.s_addr = htonl(sender & 1 ? kStranger : kDevice);
        std::memcpy(&from, &in4, sizeof in4);
    }
    const std::optional<DatagramOrigin> origin = readDatagramOrigin(from, length, control);
    if (sender & 2)
        FUZZ_CHECK(!origin);
    if (!origin)
        return false;
    FUZZ_CHECK(origin->source == (sender & 1 ? kStranger : kDevice));
    FUZZ_CHECK(isPktinfoIn(control, *origin));
    const bool admits = admission.admits(*origin);
    FUZZ_CHECK(admits == (origin->source == kDevice && origin->destination == kOwn &&
                          origin->interfaceIndex == kFacing));
    return admits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        setPrintLineSink([](const QString&) {});
        // The refusal's log line would cost more than the input it is about.
        QLoggingCategory::setFilterRules(QStringLiteral("pellora.*.info=false"));
        return true;
    }();
    (void)quiet;

    FuzzInput in(data, size);
    const uint8_t screenByte = in.byte();
    const bool withMetadata = screenByte & 0x80;
    const Screen& screen = kScreens[screenByte % std::size(kScreens)];
    auto sink = std::make_shared<RecordingSink>();
    qint64 now = 1'700'000'000'000;
    int sleeps = 0;
    MouseSimulate simulator(
        sink, [&] { return std::optional<QSizeF>(screen.size); }, [&] { return now; },
        [&](std::chrono::microseconds d) {
            FUZZ_CHECK(d == std::chrono::microseconds(1000));
            ++sleeps;
        });
    Model model;
    std::vector<MouseEvent> expected;

    while (!in.atEnd()) {
        now += qint64(in.byte()) * 8;
        const bool acts = !withMetadata || admitted(in);
        const QByteArray datagram = in.field();
        if (!acts)
            continue;

        const std::optional<TouchEvent> event = parseTouchDatagram(datagram);
        // The receiver's in-place parse reads the same.
        const std::optional<TouchEventBytes> inPlace = parseTouchDatagramBytes(datagram);
        FUZZ_CHECK(inPlace.has_value() == event.has_value());
        if (event && inPlace) {
            FUZZ_CHECK(fieldText(inPlace->event) == event->event);
            FUZZ_CHECK(fieldText(inPlace->xCoordinate) == event->xCoordinate);
            FUZZ_CHECK(fieldText(inPlace->yCoordinate) == event->yCoordinate);
            FUZZ_CHECK(inPlace->timeStamp == event->timeStamp);
        }
        // The model's reading: well-formed UTF-8 (a leading byte-order mark is not text), the
        // part before the first ";", four fields or more.
        std::optional<QStringList> fields;
        if (isWellFormedUtf8(datagram)) {
            QByteArray bytes = datagram;
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            // Any further mark is text.
            const QString text = utf8Text(bytes);
            const QStringList f = text.section(u';', 0, 0).split(u',');
            if (f.size() >= 4)
                fields = f;
        }
        FUZZ_CHECK(event.has_value() == fields.has_value());
        if (!event)
            continue;
        FUZZ_CHECK(event->event == (*fields)[0]);
        FUZZ_CHECK(event->xCoordinate == (*fields)[1]);
        FUZZ_CHECK(event->yCoordinate == (*fields)[2]);

        const std::optional<double> x = readTouchCoordinate(event->xCoordinate);
        const std::optional<double> y = readTouchCoordinate(event->yCoordinate);
        // What the device sends, plain integers, always reads; nothing reads as NaN or infinity.
        if (isPlainInteger(event->xCoordinate))
            FUZZ_CHECK(x && *x == event->xCoordinate.toDouble());
        if (isPlainInteger(event->yCoordinate))
            FUZZ_CHECK(y && *y == event->yCoordinate.toDouble());
        FUZZ_CHECK(!x || std::isfinite(*x));
        FUZZ_CHECK(!y || std::isfinite(*y));

        simulator.initiateMouseEvent(event->event, event->xCoordinate, event->yCoordinate,
                                     event->timeStamp);
        if (x && y) {
            const QPointF p((*x / 32767.0) * screen.size.width(),
                            screen.size.height() * (*y / 32767.0));
            model.apply(event->event, p, now, expected);
        }
        FUZZ_CHECK(sink->events.size() == expected.size());
        FUZZ_CHECK(simulator.singleClickCount() == model.singleClickCount);
    }

    FUZZ_CHECK(sleeps == model.sleeps);
    for (size_t i = 0; i < expected.size(); ++i) {
        const MouseEvent& got = sink->events[i];
        FUZZ_CHECK(got.type == expected[i].type);
        FUZZ_CHECK(got.clickState == expected[i].clickState);
        FUZZ_CHECK(samePoint(got.position, expected[i].position));
        // Out to the desktop: a pixel on the monitor or a clean refusal, never an undefined
        // conversion.
        const std::optional<QPoint> pixel = monitorPixel(got, screen.monitor);
        FUZZ_CHECK(pixel == expectedPixel(got.position, screen.monitor));
    }
    return 0;
}

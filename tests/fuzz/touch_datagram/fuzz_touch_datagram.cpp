// A stream of touch datagrams, each as the receiver hands it on: parsed, then given to one
// MouseSimulate with a recording sink, a clock the input moves and a sleep that only counts.
// Every posted event is checked against a model of the protocol's rules (first event of the
// datagram only, four fields, exact words, scaling to the screen, the release state machine
// with its inclusive 800 ms and 50-point limits), and each event's position must convert to an
// X pixel without undefined behaviour, the same way on both axes.
//
// Input: a screen byte, then records separated by 0xFF: a clock byte (8 ms steps) and the
// datagram's bytes. (0xFF never occurs in UTF-8, so no valid datagram is lost to the separator.)
// Runs with -max_len=512 (see flags): longer inputs only repeat what shorter ones reach, at a
// tenth of the speed.

#include "Diagnostics.h"
#include "FuzzSupport.h"
#include "MouseSimulate.h"
#include "TouchDatagram.h"
#include "XTestMouseEventSink.h"

#include <cmath>
#include <vector>

namespace {

class RecordingSink final : public MouseEventSink {
public:
    std::vector<MouseEvent> events;
    void post(const MouseEvent& event) override { events.push_back(event); }
};

struct Screen {
    QSizeF size;
    XScreenMapping mapping;
};

const Screen kScreens[] = {
    {{1440, 900}, {{0, 0}, 1.0}},
    {{2560, 1440}, {{0, 0}, 2.0}},
    {{1280, 800}, {{1920, 0}, 1.5}},
    {{800, 600}, {{-800, 120}, 1.0}},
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

std::optional<QPoint> expectedPixel(QPointF p, const XScreenMapping& m)
{
    const double x = m.primaryScreenOrigin.x() + std::floor(p.x() * m.devicePixelRatio);
    const double y = m.primaryScreenOrigin.y() + std::floor(p.y() * m.devicePixelRatio);
    const auto fits = [](double v) {
        return std::isfinite(v) && v >= -32768.0 && v <= 32767.0;
    };
    if (!fits(x) || !fits(y))
        return std::nullopt;
    return QPoint(int(x), int(y));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        setPrintLineSink([](const QString&) {});
        return true;
    }();
    (void)quiet;

    FuzzInput in(data, size);
    const Screen& screen = kScreens[in.byte() % std::size(kScreens)];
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
        const QByteArray datagram = in.field();

        const std::optional<TouchEvent> event = parseTouchDatagram(datagram);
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
        // Out to the X server: a pixel or a clean refusal, never an undefined conversion.
        const std::optional<QPoint> pixel = xScreenPixel(got.position, screen.mapping);
        FUZZ_CHECK(pixel == expectedPixel(got.position, screen.mapping));
    }
    return 0;
}

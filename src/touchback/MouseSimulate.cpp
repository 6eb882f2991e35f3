#include "touchback/MouseSimulate.h"

#include "base/Diagnostics.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstring>
#include <thread>

MouseSimulate::MouseSimulate(std::shared_ptr<MouseEventSink> sink, ScreenSize mainScreenSize,
                             Clock now, Sleep sleep)
    : m_sink(std::move(sink)), m_mainScreenSize(std::move(mainScreenSize)), m_now(std::move(now)),
      m_sleep(std::move(sleep))
{
}

void MouseSimulate::initiateMouseEvent(const QString& event, const QString& xCoordinate,
                                       const QString& yCoordinate, qint64 timeStamp)
{
    const std::optional<double> x = readTouchCoordinate(xCoordinate);
    act(touchWordOf(event), x, x ? readTouchCoordinate(yCoordinate) : std::nullopt, timeStamp);
}

void MouseSimulate::initiateMouseEvent(const TouchEventBytes& touch)
{
    const std::optional<double> x = readTouchCoordinate(touch.xCoordinate);
    act(touchWordOf(touch.event), x, x ? readTouchCoordinate(touch.yCoordinate) : std::nullopt,
        touch.timeStamp);
}

void MouseSimulate::dropStaleTouch(TouchWord word)
{
    m_singleClickCount = 0;
    if (word == TouchWord::Up && m_buttonDown)
        post(MouseEventType::LeftMouseUp, m_lastPosted);
}

void MouseSimulate::act(TouchWord word, std::optional<double> x, std::optional<double> y,
                        qint64 timeStamp)
{
    if (!x || !y)
        return;

    const std::optional<QSizeF> screen = m_mainScreenSize();
    if (!screen) {
        // Said once per outage: at 240 touches a second the log would otherwise fill up.
        if (!m_reportedNoScreen)
            qCInfo(lcTouchback) << "No screen to place touches on; touch events are dropped";
        m_reportedNoScreen = true;
        return;
    }
    m_reportedNoScreen = false;

    // Unrounded and unclamped; the main screen's own origin is deliberately not added.
    const QPointF position((*x / deviceFullScale) * screen->width(),
                           screen->height() * (*y / deviceFullScale));

    switch (word) {
    case TouchWord::Up:
        simulateMouseUp(position, timeStamp);
        break;
    case TouchWord::Down:
        simulateMouseDown(position);
        break;
    case TouchWord::Move:
        simulateMouseDrag(position);
        break;
    case TouchWord::Other:
        break;
    }
}

void MouseSimulate::simulateMouseDown(QPointF position)
{
    post(MouseEventType::LeftMouseDown, position);
    printAsciiLine(QLatin1StringView("::: Mouse Down"));
}

void MouseSimulate::simulateMouseUp(QPointF position, qint64 /*timeStamp*/)
{
    const qint64 now = m_now();
    if (m_singleClickCount == 0) {
        m_mouseUpTime = now;
        m_singleClickCount = 1;
        m_mouseUpPoint = position;
        post(MouseEventType::LeftMouseUp, position);
        printAsciiLine(QLatin1StringView("::: Mouse Up"));
        return;
    }

    m_singleClickCount = 0;
    if (now - m_mouseUpTime > doubleClickWindowMs) {
        post(MouseEventType::LeftMouseUp, position);
        printAsciiLine(QLatin1StringView("::: Mouse Up 1"));
        return;
    }

    // Differences in double, the hypotenuse in single precision: the limit is tested on the
    // float, so 30/40 apart is exactly 50.0 and still counts.
    const float dx = float(m_mouseUpPoint.x() - position.x());
    const float dy = float(m_mouseUpPoint.y() - position.y());
    const float distance = std::hypotf(dx, dy);
    char line[160] = "::: Double Click distance ";
    const std::size_t prefix = std::strlen(line);
    const std::size_t length = prefix + shortestFloatChars(distance, line + prefix);
    printAsciiLine(QLatin1StringView(line, qsizetype(length)));
    if (distance <= doubleClickDistance) {
        simulateDoubleClick(position);
        printAsciiLine(QLatin1StringView("::: Double Click"));
    } else {
        post(MouseEventType::LeftMouseUp, position);
    }
}

void MouseSimulate::simulateMouseDrag(QPointF position)
{
    post(MouseEventType::LeftMouseDragged, position);
}

void MouseSimulate::simulateDoubleClick(QPointF position)
{
    post(MouseEventType::LeftMouseDown, position, 1);
    post(MouseEventType::LeftMouseUp, position, 1);
    m_sleep(doubleClickPause);
    post(MouseEventType::LeftMouseDown, position, 2);
    post(MouseEventType::LeftMouseUp, position, 2);
}

void MouseSimulate::post(MouseEventType type, QPointF position, std::optional<int> clickState)
{
    if (type == MouseEventType::LeftMouseDown)
        m_buttonDown = true;
    else if (type == MouseEventType::LeftMouseUp)
        m_buttonDown = false;
    m_lastPosted = position;
    if (m_sink)
        m_sink->post(MouseEvent{type, position, MouseButton::Left, clickState});
}

qint64 MouseSimulate::wallClockMilliseconds()
{
    return roundedMillisecondsSince1970(std::chrono::system_clock::now());
}

void MouseSimulate::sleepFor(std::chrono::microseconds duration)
{
    std::this_thread::sleep_for(duration);
}

namespace {
// What the device sends, a plain decimal integer, read directly: the locale's reader costs some
// three thousand instructions a coordinate, on the path every touch waits on. Anything else
// (signs, leading zeros, fractions, exponents, more digits than a double holds exactly) is left
// to the locale.
int codeOf(QChar c)
{
    return c.unicode();
}
int codeOf(char c)
{
    return static_cast<unsigned char>(c);
}

template <typename View> std::optional<double> plainInteger(View text)
{
    const bool negative = !text.isEmpty() && codeOf(text[0]) == '-';
    const View digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 15 || (digits.size() > 1 && codeOf(digits[0]) == '0'))
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int c = codeOf(digits[i]);
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -double(value) : double(value);
}
} // namespace

std::optional<double> readTouchCoordinate(QByteArrayView text)
{
    if (const std::optional<double> value = plainInteger(text))
        return value;
    return readTouchCoordinate(fieldText(text));
}

std::optional<double> readTouchCoordinate(const QString& text)
{
    if (const std::optional<double> value = plainInteger(QStringView(text)))
        return value;
    static const QLocale c = [] {
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        return locale;
    }();
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

qint64 roundedMillisecondsSince1970(std::chrono::system_clock::time_point time)
{
    const qint64 ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    const qint64 whole = ns / 1'000'000;
    const qint64 rest = ns % 1'000'000; // same sign as ns
    if (rest >= 500'000)
        return whole + 1;
    if (rest <= -500'000)
        return whole - 1;
    return whole;
}

std::size_t shortestFloatChars(float value, char* out)
{
    const auto result = std::to_chars(out, out + 124, value, std::chars_format::fixed);
    std::size_t length = std::size_t(result.ptr - out);
    if (std::isfinite(value) && !std::memchr(out, '.', length)) {
        std::memcpy(out + length, ".0", 2);
        length += 2;
    }
    return length;
}

QString shortestFloatText(float value)
{
    char buffer[128];
    return QString::fromLatin1(buffer, qsizetype(shortestFloatChars(value, buffer)));
}

#pragma once

#include "touchback/MouseEventSink.h"
#include "touchback/TouchDatagram.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Turns touch events into left-button mouse events, and two quick releases close together into
// a double click. Lives for the whole run, so an armed first release carries over from one
// touchback period to the next.
class MouseSimulate {
public:
    // Milliseconds since 1970.
    using Clock = std::function<qint64()>;
    using Sleep = std::function<void(std::chrono::microseconds)>;
    // Size of the main screen in points; absent when there is no screen.
    using ScreenSize = std::function<std::optional<QSizeF>()>;

    static constexpr double deviceFullScale = 32767.0;
    static constexpr qint64 doubleClickWindowMs = 800;
    static constexpr float doubleClickDistance = 50.0f;
    static constexpr std::chrono::microseconds doubleClickPause{1000};

    MouseSimulate(std::shared_ptr<MouseEventSink> sink, ScreenSize mainScreenSize,
                  Clock now = wallClockMilliseconds, Sleep sleep = sleepFor);

    // x and y are read as numbers; anything else drops the event silently. The device's
    // timestamp is not used.
    void initiateMouseEvent(const QString& event, const QString& xCoordinate,
                            const QString& yCoordinate, qint64 timeStamp);
    // The same for an event still in the datagram's bytes: the receiver's path.
    void initiateMouseEvent(const TouchEventBytes& touch);

    // A touch that waited too long to be acted on: nothing of it is posted, and no later touch
    // makes a double click with an earlier one. A stale lift still releases the button, should
    // its press have been posted, so the desktop is never left holding it.
    void dropStaleTouch(TouchWord word);

    QPointF mouseUpPoint() const { return m_mouseUpPoint; }
    qint64 mouseUpTime() const { return m_mouseUpTime; }
    int singleClickCount() const { return m_singleClickCount; }

    static qint64 wallClockMilliseconds();
    static void sleepFor(std::chrono::microseconds duration);

private:
    void act(TouchWord word, std::optional<double> x, std::optional<double> y, qint64 timeStamp);
    void simulateMouseDown(QPointF position);
    void simulateMouseUp(QPointF position, qint64 timeStamp);
    void simulateMouseDrag(QPointF position);
    void simulateDoubleClick(QPointF position);
    void post(MouseEventType type, QPointF position, std::optional<int> clickState = {});

    std::shared_ptr<MouseEventSink> m_sink;
    ScreenSize m_mainScreenSize;
    Clock m_now;
    Sleep m_sleep;
    bool m_reportedNoScreen = false;

    // The button as the posted events left it, and where the last one went.
    bool m_buttonDown = false;
    QPointF m_lastPosted;

    QPointF m_mouseUpPoint{0, 0};
    qint64 m_mouseUpTime = 0;
    int m_singleClickCount = 0;
};

// Coordinates as the device sends them: plain decimal numbers in C-locale form, so they read the
// same whatever the user's locale. Non-finite values are not numbers.
std::optional<double> readTouchCoordinate(const QString& text);
std::optional<double> readTouchCoordinate(QByteArrayView text);

// A time point as whole milliseconds since 1970, halves rounded away from zero.
qint64 roundedMillisecondsSince1970(std::chrono::system_clock::time_point time);

// The shortest decimal text that reads back to the same float, with at least one digit after the
// point ("50.0", "3.6055512").
QString shortestFloatText(float value);
// The same as characters at `out` (room for 128), without the text; returns their count.
std::size_t shortestFloatChars(float value, char* out);

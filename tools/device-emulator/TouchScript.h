#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A sequence of touches for the emulated screen, written as words separated by white space:
//   tap:X,Y  doubletap:X,Y  drag:X,Y:X,Y[:X,Y...]  move:X,Y:X,Y[...]  down:X,Y  up:X,Y
//   raw:TEXT  wait:MS  stream:RATE[:COUNT]
// Coordinates are on the device's 0 to 32767 scale of its screen, 0,0 at the top left.
struct TouchStep {
    enum class Kind {
        Event,  // one datagram "WORD,x,y,timestamp"
        Raw,    // one datagram of exactly `raw`
        Wait,   // a pause of `ms`
        Stream, // MOVE events around a circle at `rate` per second; `count` of them, 0 = endless
    };
    Kind kind = Kind::Event;
    QByteArray word; // DOWN, UP or MOVE
    int x = 0;
    int y = 0;
    QByteArray raw;
    int ms = 0;
    int rate = 0;
    int count = 0;

    bool operator==(const TouchStep&) const = default;
};

struct TouchScript {
    QList<TouchStep> steps;
    QString text; // as given

    // `interval` is the pause between the touches of one gesture (down to up, point to point).
    static std::optional<TouchScript> parse(const QString& text, int intervalMs, QString* error);
    bool endless() const;
};

// The point of a stream's n-th event (0-based): a circle around the centre of the screen.
struct TouchPoint {
    int x;
    int y;
};
TouchPoint streamPoint(int n);

// The datagram text for an event: "WORD,x,y,timestamp".
QByteArray touchDatagram(const QByteArray& word, int x, int y, qint64 timestampMs);

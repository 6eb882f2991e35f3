#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// One touch event as the device sends it: the event word, x and y on the device's 0..32767
// scale (still text: the synthesizer reads them) and the device's timestamp.
struct TouchEvent {
    QString event;
    QString xCoordinate;
    QString yCoordinate;
    qint64 timeStamp = 0;
};

// The same first event as views into the datagram, for the path every touch waits on: no text is
// decoded or copied. Accepts and refuses exactly what parseTouchDatagram does.
struct TouchEventBytes {
    QByteArrayView event;
    QByteArrayView xCoordinate;
    QByteArrayView yCoordinate;
    qint64 timeStamp = 0;
};
std::optional<TouchEventBytes> parseTouchDatagramBytes(QByteArrayView bytes);
// A field of it as the text parse has it (a byte-order mark inside the datagram is text).
QString fieldText(QByteArrayView field);

// The event words that act.
enum class TouchWord { Down, Up, Move, Other };
TouchWord touchWordOf(QByteArrayView event);
TouchWord touchWordOf(QStringView event);

// Strict UTF-8: malformed, overlong or surrogate sequences give nothing.
std::optional<QString> decodeTouchDatagram(QByteArrayView bytes);

// The first event of a datagram's text (before the first ";"), split at ",". Events with fewer
// than four fields are dropped; fields after the fourth are ignored. A timestamp that is not a
// decimal integer reads as 0.
std::optional<TouchEvent> parseTouchEvent(const QString& text);

// decodeTouchDatagram, then parseTouchEvent.
std::optional<TouchEvent> parseTouchDatagram(QByteArrayView bytes);

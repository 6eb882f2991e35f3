#include "touchback/TouchDatagram.h"

#include <QStringDecoder>

std::optional<QString> decodeTouchDatagram(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<TouchEvent> parseTouchEvent(const QString& text)
{
    const qsizetype end = text.indexOf(u';');
    const QStringView first = end < 0 ? QStringView(text) : QStringView(text).left(end);
    // The first four comma-separated fields, found in place: a split into a list would allocate
    // on the path every touch waits on.
    QStringView fields[4];
    qsizetype from = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype comma = first.indexOf(u',', from);
        if (comma < 0 && i < 3)
            return std::nullopt;
        const qsizetype fieldEnd = comma < 0 ? first.size() : comma;
        fields[i] = first.sliced(from, fieldEnd - from);
        from = fieldEnd + 1;
    }
    bool ok = false;
    const qint64 timeStamp = fields[3].toLongLong(&ok, 10);
    return TouchEvent{fields[0].toString(), fields[1].toString(), fields[2].toString(),
                      ok ? timeStamp : 0};
}

std::optional<TouchEvent> parseTouchDatagram(QByteArrayView bytes)
{
    const std::optional<QString> text = decodeTouchDatagram(bytes);
    if (!text)
        return std::nullopt;
    return parseTouchEvent(*text);
}

namespace {
bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}
} // namespace

std::optional<TouchEventBytes> parseTouchDatagramBytes(QByteArrayView bytes)
{
    // ASCII is valid UTF-8; anything else is checked as decodeTouchDatagram checks it. The
    // separators are ASCII and never part of a multi-byte sequence, so splitting the bytes
    // splits the text at the same places.
    if (!isAscii(bytes) && !decodeTouchDatagram(bytes))
        return std::nullopt;
    const qsizetype end = bytes.indexOf(';');
    const QByteArrayView first = end < 0 ? bytes : bytes.first(end);
    QByteArrayView fields[4];
    qsizetype from = 0;
    for (int i = 0; i < 4; ++i) {
        const qsizetype comma = from <= first.size() ? first.indexOf(',', from) : -1;
        if (comma < 0 && i < 3)
            return std::nullopt;
        const qsizetype fieldEnd = comma < 0 ? first.size() : comma;
        fields[i] = first.sliced(from, fieldEnd - from);
        from = fieldEnd + 1;
    }
    bool ok = false;
    const qint64 timeStamp = fields[3].toLongLong(&ok, 10);
    return TouchEventBytes{fields[0], fields[1], fields[2], ok ? timeStamp : 0};
}

TouchWord touchWordOf(QByteArrayView event)
{
    if (event == "UP")
        return TouchWord::Up;
    if (event == "DOWN")
        return TouchWord::Down;
    if (event == "MOVE")
        return TouchWord::Move;
    return TouchWord::Other;
}

TouchWord touchWordOf(QStringView event)
{
    if (event == u"UP")
        return TouchWord::Up;
    if (event == u"DOWN")
        return TouchWord::Down;
    if (event == u"MOVE")
        return TouchWord::Move;
    return TouchWord::Other;
}

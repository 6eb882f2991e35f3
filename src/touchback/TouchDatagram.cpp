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
// What the device sends, a plain decimal integer, read directly; anything else (signs, spaces,
// more digits than fit for certain) is left to Qt's reader, which decides as the text parse does.
qint64 timeStampOf(QByteArrayView field)
{
    const bool negative = !field.isEmpty() && field[0] == '-';
    const QByteArrayView digits = negative ? field.sliced(1) : field;
    if (!digits.isEmpty() && digits.size() <= 18) {
        qint64 value = 0;
        bool plain = true;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                plain = false;
                break;
            }
            value = value * 10 + (c - '0');
        }
        if (plain)
            return negative ? -value : value;
    }
    bool ok = false;
    const qint64 value = field.toLongLong(&ok, 10);
    return ok ? value : 0;
}
} // namespace

std::optional<TouchEventBytes> parseTouchDatagramBytes(QByteArrayView bytes)
{
    // One pass finds the end of the first event and whether all is ASCII (valid UTF-8); anything
    // else is checked as decodeTouchDatagram checks it. The separators are ASCII and never part
    // of a multi-byte sequence, so splitting the bytes splits the text at the same places.
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype end = -1;
    unsigned char high = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        high |= static_cast<unsigned char>(c);
        if (c == ';' && end < 0)
            end = i;
    }
    if (end < 0)
        end = size;
    qsizetype from = 0;
    if (high & 0x80) {
        if (!decodeTouchDatagram(bytes))
            return std::nullopt;
        // The decoder takes a leading byte-order mark for no text.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            from = 3;
    }
    QByteArrayView fields[4];
    for (int i = 0; i < 4; ++i) {
        qsizetype fieldEnd = from;
        while (fieldEnd < end && data[fieldEnd] != ',')
            ++fieldEnd;
        if (fieldEnd == end && i < 3)
            return std::nullopt;
        fields[i] = QByteArrayView(data + from, fieldEnd - from);
        from = fieldEnd + 1;
    }
    return TouchEventBytes{fields[0], fields[1], fields[2], timeStampOf(fields[3])};
}

QString fieldText(QByteArrayView field)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(field);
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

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

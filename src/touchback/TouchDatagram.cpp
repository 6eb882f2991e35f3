#include "TouchDatagram.h"

#include <QList>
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
    const QList<QStringView> fields = first.split(u',');
    if (fields.size() < 4)
        return std::nullopt;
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

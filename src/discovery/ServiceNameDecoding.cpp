#include "discovery/ServiceNameDecoding.h"

#include <limits>

QStringList splitServiceName(const QString& serviceName)
{
    return serviceName.split(QLatin1Char('|'), Qt::KeepEmptyParts);
}

bool isPelloraFamily(const QString& familyField)
{
    return familyField.contains(QLatin1String("Quillet"), Qt::CaseInsensitive) ||
           familyField.contains(QLatin1String("Orvanta"), Qt::CaseInsensitive);
}

namespace {
// The C locale's white space; scanf skips exactly these.
bool isCSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
} // namespace

quint32 hexValue(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i + 1 < n && text[i] == QLatin1Char('0') &&
        (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X')))
        i += 2;

    // glibc converts the digits with strtoul (64-bit, saturating at its maximum, then negated
    // for a minus sign) and keeps the low 32 bits in the unsigned int.
    constexpr quint64 max = std::numeric_limits<quint64>::max();
    quint64 value = 0;
    bool overflow = false;
    bool anyDigit = false;
    for (; i < n; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            break;
        anyDigit = true;
        if (value > (max >> 4))
            overflow = true;
        else
            value = (value << 4) | quint64(d);
    }
    if (!anyDigit)
        return 0;
    if (overflow)
        value = max;
    else if (negative)
        value = quint64(0) - value;
    return quint32(value);
}

QStringList hexArrayFromString(const QString& text)
{
    return {text.mid(0, 2), text.mid(2, 2), text.mid(4, 2), text.mid(6, 2)};
}

QString formattedStringFromAddressComponents(const QStringList& components)
{
    QStringList decimals;
    decimals.reserve(components.size());
    for (const QString& piece : components)
        decimals.append(QString::number(qint32(hexValue(piece))));
    return decimals.join(QLatin1Char('.'));
}

std::optional<DeviceServiceFields> deviceFieldsFromServiceName(const QString& serviceName)
{
    const QStringList fields = splitServiceName(serviceName);
    if (fields.size() < 3 || !isPelloraFamily(fields[0]))
        return std::nullopt;
    return DeviceServiceFields{fields[0], fields[1], fields[2]};
}

std::optional<QString> dottedAddressFromIdentifier(const QString& hex)
{
    if (hex.size() < 8)
        return std::nullopt;
    const QStringList pieces = hexArrayFromString(hex);
    for (const QString& piece : pieces) {
        const qint32 octet = qint32(hexValue(piece));
        if (octet < 0 || octet > 255)
            return std::nullopt;
    }
    return formattedStringFromAddressComponents(pieces);
}

// hexValue against its oracle, the C library's own sscanf("%x") into an unsigned int, on any
// text; then the identifier decoding built on it: an address, when there is one, is four octets
// 0-255 read from the first eight characters and always a valid dotted IPv4 address.
//
// Input: UTF-16 text when the first byte is odd (any code unit, lone surrogates and NUL among
// them), else UTF-8 bytes.

#include "FuzzSupport.h"
#include "discovery/ServiceNameDecoding.h"

#include <QHostAddress>
#include <clocale>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // scanf's white space is the C locale's.
    static const bool cLocale = std::setlocale(LC_ALL, "C") != nullptr;
    FUZZ_CHECK(cLocale);

    FuzzInput in(data, size);
    const bool utf16 = in.byte() & 1;
    const QByteArray raw = in.rest();
    const QString text =
        utf16 ? QString(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2)
              : utf8Text(raw);

    // The oracle reads bytes and stops at the first NUL, as a C string does; no character that
    // UTF-8 encodes with more than one byte is white space, a sign or a digit in the C locale.
    const QByteArray bytes = text.toUtf8();
    unsigned int expected = 0;
    if (std::sscanf(bytes.constData(), "%x", &expected) != 1)
        expected = 0;
    FUZZ_CHECK(hexValue(text) == expected);

    const QStringList pieces = hexArrayFromString(text);
    FUZZ_CHECK(pieces.size() == 4);
    for (int i = 0; i < 4; ++i)
        FUZZ_CHECK(pieces[i] == text.mid(2 * i, 2));

    const std::optional<QString> address = dottedAddressFromIdentifier(text);
    FUZZ_CHECK(address.has_value() == (text.size() >= 8 && [&] {
                   for (const QString& p : pieces)
                       if (qint32(hexValue(p)) < 0 || qint32(hexValue(p)) > 255)
                           return false;
                   return true;
               }()));
    if (address) {
        QHostAddress parsed;
        FUZZ_CHECK(parsed.setAddress(*address));
        FUZZ_CHECK(parsed.protocol() == QAbstractSocket::IPv4Protocol);
        FUZZ_CHECK(parsed.toIPv4Address() ==
                   (quint32(hexValue(pieces[0])) << 24 | quint32(hexValue(pieces[1])) << 16 |
                    quint32(hexValue(pieces[2])) << 8 | quint32(hexValue(pieces[3]))));
        FUZZ_CHECK(parsed.toString() == *address);
    }
    return 0;
}

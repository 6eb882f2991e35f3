// The device emulator's streaming multipart reader, fed arbitrary bodies in arbitrary pieces.
// The oracle: however a body is cut, the reader must see the same parts, the same content and
// the same verdict as when the body comes in one piece. (The reader takes a shortcut for pieces
// inside a file; a delimiter split across pieces is where it could go wrong.)
//
// Input: two bytes of piece lengths, then the body under a fixed boundary.
#include "MultipartFormReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Collected : MultipartFormReader::Output {
    QList<QByteArray> parts; // each part's name, filename and content
    bool beginPart(const MultipartPart& p, QString*) override
    {
        parts.append(p.name + '\0' + p.filename.value_or("-") + '\0');
        return true;
    }
    bool partData(const char* data, qsizetype size, QString*) override
    {
        parts.last().append(data, size);
        return true;
    }
    bool endPart(QString*) override { return true; }
};

struct Outcome {
    QList<QByteArray> parts;
    bool complete;
    QString error;
    bool operator==(const Outcome&) const = default;
};

Outcome read(const QByteArray& body, int first, int rest)
{
    Collected out;
    MultipartFormReader reader("fuzzBoundary", &out);
    qsizetype at = 0;
    int piece = first;
    while (at < body.size()) {
        const qsizetype n = qMin<qsizetype>(body.size() - at, piece);
        reader.feed(body.constData() + at, n);
        at += n;
        piece = rest;
    }
    reader.finish();
    return {out.parts, reader.complete(), reader.error()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int first = 1 + data[0];
    const int rest = 1 + data[1] % 97;
    const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const Outcome whole = read(body, int(body.size()) + 1, 1);
    const Outcome cut = read(body, first, rest);
    if (!(whole == cut))
        std::abort();
    return 0;
}

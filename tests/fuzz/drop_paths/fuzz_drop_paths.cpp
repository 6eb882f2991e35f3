// A drop's text/uri-list, as any drag source may offer it, on its way to the path that would be
// opened: the drop rule picks the file URLs, and each becomes the bytes handed to open() and the
// name that is classified and shown.
//
// Properties: the bytes are the URL's path with its escapes decoded exactly once (an oracle of
// its own decodes the URL's encoded path), hold no NUL and start at "/"; a URL whose path
// decodes to a NUL, or that does not parse, names nothing; encoding the bytes again gives a URL
// that names the same bytes; the name is the last component of those bytes, holds no "/", and is
// their UTF-8 text where they are UTF-8; the extension judged is the one of the file opened.
//
// Input: the uri-list's bytes.

#include "FuzzSupport.h"
#include "upload/DragDropView.h"
#include "upload/FileClassification.h"
#include "upload/LocalFilePath.h"

#include <QMimeData>
#include <QUrl>

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// RFC 3986's percent-decoding, once: "%" and two hex digits is that byte, anything else itself.
QByteArray decodedOnce(const QByteArray& encoded)
{
    QByteArray out;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size() && hexDigit(encoded[i + 1]) >= 0 &&
            hexDigit(encoded[i + 2]) >= 0) {
            out += char(hexDigit(encoded[i + 1]) * 16 + hexDigit(encoded[i + 2]));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

QByteArray lastComponent(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path.mid(path.lastIndexOf('/') + 1);
}

void checkPath(const QUrl& url)
{
    const std::optional<LocalFilePath> path = LocalFilePath::fromUrl(url);
    const QByteArray expected = decodedOnce(url.path(QUrl::FullyEncoded).toLatin1());
    // A URL that does not parse (a broken host) names nothing either.
    if (!url.isValid() || expected.contains('\0') || !expected.startsWith('/')) {
        FUZZ_CHECK(!path);
        return;
    }
    FUZZ_CHECK(path);
    FUZZ_CHECK(path->bytes() == expected);

    // Decoded once: its own encoding names it again, unchanged.
    const QUrl again = QUrl::fromEncoded("file://" + path->bytes().toPercentEncoding("/"));
    const std::optional<LocalFilePath> back = LocalFilePath::fromUrl(again);
    FUZZ_CHECK(back && back->bytes() == path->bytes());

    const QByteArray nameBytes = lastComponent(path->bytes());
    FUZZ_CHECK(path->fileNameBytes() == nameBytes);
    const QString name = path->fileName();
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(QChar(0)));
    if (isWellFormedUtf8(nameBytes))
        FUZZ_CHECK(name == QString::fromUtf8(nameBytes));
    FUZZ_CHECK(isWellFormedUtf8(name.toUtf8()));
    // What is classified is the extension of the bytes that are opened.
    const qsizetype dot = nameBytes.lastIndexOf('.');
    const QString extension = fileExtensionOf(name);
    FUZZ_CHECK(extension ==
               (dot < 0 ? QString() : LocalFilePath::readable(nameBytes.mid(dot + 1))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
                 QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const DragDropView::DropOutcome outcome = DragDropView::dropRule(&mime);
    for (const QUrl& url : outcome.fileURLs) {
        FUZZ_CHECK(url.isLocalFile());
        checkPath(url);
    }
    // Any file URL the list holds, whatever the rule makes of the drop.
    for (const QUrl& url : mime.urls()) {
        if (url.isLocalFile())
            checkPath(url);
    }
    return 0;
}

// File names from outside on their way to the device: the name taken from a dropped or picked
// URL, its extension, and the cleaning that keeps a name (and the type text) from breaking out of
// the "srcfilename" and "filetype" headers or the quoted filename parameter. The request that
// the upload client hands to its HTTP client is checked as well, header by header.
//
// Properties: a name never holds "/" and is the URL path's last component; the extension is what
// follows the last "." (none without one); cleaned text is well-formed UTF-8 with no control
// character (and no quotation mark inside quotes), cleaning twice changes nothing more, and text
// that needed no cleaning goes out unchanged.
//
// Input: a mode byte, the URL or path, 0xFF, then the name as UTF-16 (lone surrogates and all)
// when mode bit 1 is set, else as UTF-8 bytes.

#include "FuzzSupport.h"
#include "base/Diagnostics.h"
#include "control/HttpClient.h"
#include "upload/FileClassification.h"
#include "upload/MultipartBody.h"
#include "upload/UploadDataToHost.h"

#include <QUrl>

namespace {

class RecordingClient final : public HttpClient {
public:
    std::optional<HttpRequest> request;
    void send(HttpRequest r, QObject*, HttpHandler) override { request = std::move(r); }
    int outstandingRequests() const override { return 0; }
};

bool hasControlBytes(const QByteArray& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const auto c = uchar(value[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < value.size() && uchar(value[i + 1]) >= 0x80 &&
            uchar(value[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

bool needsCleaning(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return true;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return true;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return true;
        }
    }
    return false;
}

void checkCleaned(const QString& text)
{
    const QByteArray header = headerSafeText(text);
    FUZZ_CHECK(isWellFormedUtf8(header));
    FUZZ_CHECK(!hasControlBytes(header));
    FUZZ_CHECK(headerSafeText(utf8Text(header)) == header);
    if (!needsCleaning(text))
        FUZZ_CHECK(header == text.toUtf8());

    const QByteArray quoted = quotedParameterSafeText(text);
    FUZZ_CHECK(isWellFormedUtf8(quoted));
    FUZZ_CHECK(!hasControlBytes(quoted));
    FUZZ_CHECK(!quoted.contains('"'));
    // A quotation mark is written as %22, as browsers do; nothing else changes.
    FUZZ_CHECK(quoted == QByteArray(header).replace('"', "%22"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        setPrintLineSink([](const QString&) {});
        return true;
    }();
    (void)quiet;

    FuzzInput in(data, size);
    const uint8_t mode = in.byte();
    const QString where = utf8Text(in.field());
    const QByteArray rawName = in.rest();
    const QString name = (mode & 2) ? QString(reinterpret_cast<const QChar*>(rawName.constData()),
                                              rawName.size() / 2)
                                    : utf8Text(rawName);

    // The name of a dropped file (a local path) or of any URL the drop area may be handed.
    const QUrl url = (mode & 1) ? QUrl(where) : QUrl::fromLocalFile(where);
    const QString fileName = fileNameOfURL(url);
    FUZZ_CHECK(!fileName.contains(u'/'));
    if (url.isLocalFile()) {
        QString path = url.toLocalFile();
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        FUZZ_CHECK(path.endsWith(fileName));
        FUZZ_CHECK(path.size() == fileName.size() ||
                   path[path.size() - fileName.size() - 1] == u'/');
    }
    const QString extension = fileExtensionOf(fileName);
    FUZZ_CHECK(!extension.contains(u'.'));
    FUZZ_CHECK(fileName.endsWith(extension));
    // A name without a dot has none.
    FUZZ_CHECK(fileName.contains(u'.') ? fileName[fileName.size() - extension.size() - 1] == u'.'
                                       : extension.isEmpty());

    checkCleaned(fileName);
    checkCleaned(name);

    // The request as it leaves the upload client: every header value clean, the name and type
    // as cleaned, the length that of the body.
    RecordingClient client;
    UploadDataToHost upload;
    upload.httpClient = &client;
    upload.initWithFileType(name, rawName, fileName, QStringLiteral("127.0.0.2"));
    upload.upload(nullptr);
    FUZZ_CHECK(client.request.has_value());
    QByteArray srcfilename, filetype, length;
    for (const auto& [header, value] : client.request->headers) {
        FUZZ_CHECK(!hasControlBytes(header) && !hasControlBytes(value));
        if (header == "srcfilename")
            srcfilename = value;
        else if (header == "filetype")
            filetype = value;
        else if (header == "Content-Length")
            length = value;
    }
    FUZZ_CHECK(srcfilename == headerSafeText(fileName));
    FUZZ_CHECK(filetype == headerSafeText(name));
    FUZZ_CHECK(length == QByteArray::number(client.request->body.size()));
    FUZZ_CHECK(client.request->body.contains("; filename=\"" + quotedParameterSafeText(fileName) +
                                             "\"\r\n"));
    return 0;
}

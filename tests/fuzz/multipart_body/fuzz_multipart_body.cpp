// The upload's multipart body with arbitrary names, types and contents. The body is parsed back
// by a reader written from the multipart/form-data rules and compared: one part "my-file",
// filename and type that cannot break out of their line or quotes, the contents byte for byte,
// the length the protocol gives (181 + name + type + contents). A clean name and type come back
// unchanged, so nothing is lost on the way. The streamed form, read back in the chunk sizes and
// after the seeks that the input picks, must give the same bytes as the in-memory one.
//
// Input: a mode byte, the file name, 0xFF, the file type, 0xFF, then a few read-plan bytes,
// 0xFF, and the contents. Mode bit 0: the name and type are UTF-16 (lone surrogates and all)
// rather than UTF-8 bytes.

#include "FuzzSupport.h"
#include "upload/MultipartBody.h"
#include "upload/MultipartBodyDevice.h"
#include "upload/UploadDataToHost.h"

#include <QFile>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const QString kBoundary = QStringLiteral("Boundary-0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9");
const QByteArray kCrlf = "\r\n";

QString textOf(const QByteArray& bytes, bool utf16)
{
    if (!utf16)
        return utf8Text(bytes);
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

// Characters that may not appear inside a header line or a quoted parameter.
bool breaksALine(const QByteArray& value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const auto c = uchar(value[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        // C1 controls in UTF-8: C2 80 to C2 9F (NEL among them).
        if (c == 0xC2 && i + 1 < value.size() && uchar(value[i + 1]) >= 0x80 &&
            uchar(value[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// Text that a header line carries as it is: no control characters, no lone surrogates, and
// inside quotes no quotation mark either.
bool isClean(const QString& text, bool quoted)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) ||
            (quoted && c == u'"'))
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Takes `prefix` off the front of `rest`, or fails.
bool take(QByteArray& rest, const QByteArray& prefix)
{
    if (!rest.startsWith(prefix))
        return false;
    rest.remove(0, prefix.size());
    return true;
}

// The line up to CR LF, taken off the front of `rest`.
bool takeLine(QByteArray& rest, QByteArray& line)
{
    const qsizetype end = rest.indexOf(kCrlf);
    if (end < 0)
        return false;
    line = rest.left(end);
    rest.remove(0, end + 2);
    return true;
}

int memoryFile()
{
    static const int fd = memfd_create("fuzz-upload", 0);
    return fd;
}

// The streamed body, read back as `plan` says: chunk sizes, now and then a seek back.
QByteArray readStreamed(const QByteArray& prefix, const QByteArray& contents,
                        const QByteArray& suffix, const QByteArray& plan)
{
    const int fd = memoryFile();
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(ftruncate(fd, 0) == 0);
    FUZZ_CHECK(pwrite(fd, contents.constData(), size_t(contents.size()), 0) == contents.size());
    const int copy = dup(fd);
    FUZZ_CHECK(copy >= 0);
    FUZZ_CHECK(lseek(copy, 0, SEEK_SET) == 0);
    auto file = std::make_unique<QFile>();
    FUZZ_CHECK(file->open(copy, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));

    MultipartBodyDevice device(prefix, std::move(file), contents.size(), suffix);
    const qint64 total = prefix.size() + contents.size() + suffix.size();
    FUZZ_CHECK(device.size() == total);
    QByteArray out(total, '\0');
    qint64 pos = 0;
    qsizetype step = 0;
    int seeksLeft = 4;
    while (pos < total) {
        const uchar p = plan.isEmpty() ? 0 : uchar(plan[step++ % plan.size()]);
        if (p >= 0xF0 && pos > 0 && seeksLeft-- > 0) {
            // Seek back, as the network stack does when it must start the body again.
            pos = pos * (p - 0xF0) / 16;
            FUZZ_CHECK(device.seek(pos));
            continue;
        }
        const qint64 want = p == 0 || p >= 0xF0 ? total : qint64(p) * (p > 0x80 ? 97 : 1);
        const qint64 got = device.read(out.data() + pos, std::min(want, total - pos));
        FUZZ_CHECK(got > 0);
        pos += got;
    }
    FUZZ_CHECK(pos == total);
    FUZZ_CHECK(device.atEnd());
    char extra;
    FUZZ_CHECK(device.read(&extra, 1) <= 0);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const bool utf16 = in.byte() & 1;
    const QString fileName = textOf(in.field(), utf16);
    const QString fileType = textOf(in.field(), utf16);
    const QByteArray plan = in.field();
    const QByteArray contents = in.rest();

    const QByteArray body = UploadDataToHost::makeMultipartBody(contents, QStringLiteral("my-file"),
                                                                fileName, kBoundary, fileType);

    // Parse it back.
    const QByteArray boundary = kBoundary.toLatin1();
    QByteArray rest = body;
    QByteArray line;
    FUZZ_CHECK(take(rest, "--" + boundary + kCrlf));
    FUZZ_CHECK(takeLine(rest, line));
    const QByteArray dispositionStart =
        "Content-Disposition: form-data; name=\"my-file\"; filename=\"";
    FUZZ_CHECK(line.startsWith(dispositionStart) && line.endsWith('"'));
    const QByteArray sentName =
        line.mid(dispositionStart.size(), line.size() - dispositionStart.size() - 1);
    FUZZ_CHECK(!sentName.contains('"'));
    FUZZ_CHECK(!breaksALine(sentName));
    FUZZ_CHECK(isWellFormedUtf8(sentName));
    FUZZ_CHECK(takeLine(rest, line));
    FUZZ_CHECK(line.startsWith("Content-Type: "));
    const QByteArray sentType = line.mid(14);
    FUZZ_CHECK(!breaksALine(sentType));
    FUZZ_CHECK(isWellFormedUtf8(sentType));
    FUZZ_CHECK(take(rest, kCrlf));
    const QByteArray closing = kCrlf + "--" + boundary + "--" + kCrlf;
    FUZZ_CHECK(rest.endsWith(closing));
    FUZZ_CHECK(rest.left(rest.size() - closing.size()) == contents);
    // The part ends at the first delimiter: unless the contents hold the boundary themselves
    // (the real one is random, so they cannot), that is the closing one.
    if (!contents.contains("--" + boundary))
        FUZZ_CHECK(rest.indexOf(kCrlf + "--" + boundary) == rest.size() - closing.size());
    FUZZ_CHECK(body.size() == 181 + sentName.size() + sentType.size() + contents.size());

    // Nothing lost: what needed no cleaning goes out as it came.
    if (isClean(fileName, true))
        FUZZ_CHECK(sentName == fileName.toUtf8());
    if (isClean(fileType, false))
        FUZZ_CHECK(sentType == fileType.toUtf8());

    // The same bytes when streamed.
    const QByteArray prefix =
        multipartBodyPrefix(QStringLiteral("my-file"), fileName, kBoundary, fileType);
    const QByteArray suffix = multipartBodySuffix(kBoundary);
    FUZZ_CHECK(prefix + contents + suffix == body);
    FUZZ_CHECK(readStreamed(prefix, contents, suffix, plan) == body);
    return 0;
}

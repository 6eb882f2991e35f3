#include "upload/LocalFilePath.h"

#include <QFile>
#include <QStringDecoder>

std::optional<LocalFilePath> LocalFilePath::fromUrl(const QUrl& url)
{
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    // The encoded form keeps every escape the URL had; decoding it once gives the bytes it
    // names. The decoded forms of QUrl would decode into UTF-8 text, losing bytes that are not.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty() || !bytes.startsWith('/') || bytes.contains('\0'))
        return std::nullopt;
    return LocalFilePath(bytes);
}

std::optional<LocalFilePath> LocalFilePath::fromLocalFile(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::nullopt;
    return LocalFilePath(bytes);
}

QByteArray LocalFilePath::fileNameBytes() const
{
    QByteArray path = m_bytes;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

QString LocalFilePath::readable(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        // The longest run that is UTF-8 goes as it is; the byte that ends it goes as %XX.
        qsizetype end = i;
        while (end < bytes.size()) {
            const auto lead = uchar(bytes[end]);
            const int length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
            if (length == 0 || end + length > bytes.size())
                break;
            const QByteArray sequence = bytes.mid(end, length);
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder.decode(sequence);
            if (decoder.hasError())
                break;
            end += length;
        }
        text += QString::fromUtf8(bytes.mid(i, end - i));
        if (end < bytes.size()) {
            text += QStringLiteral("%%1")
                        .arg(uint(uchar(bytes[end])), 2, 16, QLatin1Char('0'))
                        .toUpper();
            ++end;
        }
        i = end;
    }
    return text;
}

#include "upload/MultipartBody.h"

#include <QUuid>

namespace {
const QByteArray kCrlf = QByteArrayLiteral("\r\n");

QString withoutControlCharacters(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // Qt reports C0, DEL and C1 as Other_Control. Lone surrogates pass through and become
        // U+FFFD in toUtf8(), which cannot break a line either.
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    }
    return clean;
}
} // namespace

QByteArray headerSafeText(const QString& text)
{
    return withoutControlCharacters(text).toUtf8();
}

QByteArray quotedParameterSafeText(const QString& text)
{
    QByteArray bytes = headerSafeText(text);
    bytes.replace('"', QByteArrayLiteral("%22"));
    return bytes;
}

QByteArray multipartBodyPrefix(const QString& fieldName, const QString& fileName,
                               const QString& boundary, const QString& fileType)
{
    QByteArray prefix;
    prefix += "--" + headerSafeText(boundary) + kCrlf;
    prefix += "Content-Disposition: form-data; name=\"" + quotedParameterSafeText(fieldName) +
              "\"; filename=\"" + quotedParameterSafeText(fileName) + "\"" + kCrlf;
    prefix += "Content-Type: " + headerSafeText(fileType) + kCrlf + kCrlf;
    return prefix;
}

QByteArray multipartBodySuffix(const QString& boundary)
{
    return kCrlf + "--" + headerSafeText(boundary) + "--" + kCrlf;
}

QString makeUploadBoundary()
{
    return QStringLiteral("Boundary-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

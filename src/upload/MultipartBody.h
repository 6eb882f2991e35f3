#pragma once

#include <QByteArray>
#include <QString>

// The pieces of the upload's multipart/form-data body. The body is
//   multipartBodyPrefix(...) + file contents + multipartBodySuffix(boundary)
// whether it is built in memory or streamed, so both forms send the same bytes.

// "--" boundary CRLF, the Content-Disposition line, the Content-Type line and the blank line.
QByteArray multipartBodyPrefix(const QString& fieldName, const QString& fileName,
                               const QString& boundary, const QString& fileType);

// CRLF "--" boundary "--" CRLF.
QByteArray multipartBodySuffix(const QString& boundary);

// A value for a header line or a part header line: control characters (CR, LF, NUL, tab, DEL
// and the other C0/C1 codes) are dropped, so a file name can never start a line of its own.
// UTF-8 bytes otherwise.
QByteArray headerSafeText(const QString& text);

// The same, for the inside of filename="...": a quotation mark becomes %22, as browsers write it.
QByteArray quotedParameterSafeText(const QString& text);

// "Boundary-" and a new random UUID in upper case: 45 characters.
QString makeUploadBoundary();

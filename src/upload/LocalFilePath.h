#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

// The path of a local file as the system names it: bytes, not text. A file: URL's escapes are
// decoded once, straight into these bytes, so a name that is not UTF-8 ("%FF%FE.png") opens the
// file it names, and the name that is classified is the name of the file that is opened.
class LocalFilePath {
public:
    // The path a file: URL names; none when it is no local file's URL or names no path a file
    // can have (a NUL, an empty or relative path). The host part is not looked at: a drag source
    // names files on this computer.
    static std::optional<LocalFilePath> fromUrl(const QUrl& url);
    // A path as Qt spells it (the file picker's); none with a NUL in it.
    static std::optional<LocalFilePath> fromLocalFile(const QString& path);

    // What open() gets.
    const QByteArray& bytes() const { return m_bytes; }
    // The last component ("" for "/"); a folder's trailing "/" does not count.
    QByteArray fileNameBytes() const;
    // Readable forms for the window, the log and the device: UTF-8 decoded, and each byte that
    // is no part of UTF-8 written as %XX, so nothing turns into "\uFFFD" and two different names
    // never read the same.
    QString fileName() const { return readable(fileNameBytes()); }
    QString path() const { return readable(m_bytes); }

    static QString readable(const QByteArray& bytes);

private:
    explicit LocalFilePath(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};

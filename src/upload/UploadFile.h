#pragma once

#include "upload/LocalFilePath.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <memory>
#include <variant>

// A file opened for upload. It is opened on the main thread, so the reader's checks and the
// bytes that go out are about the same file even if its path changes meanwhile; a copy of the
// descriptor then moves to the HTTP client's thread, which reads it as the body goes out, while
// this one stays to tell whether the file changed in the meantime.
class UploadFile {
    Q_DECLARE_TR_FUNCTIONS(UploadFile)
public:
    // The opened file, or a one-line reason why it cannot be uploaded (`folder` tells whether
    // that is because it is a folder).
    static std::variant<std::shared_ptr<UploadFile>, QString> open(const LocalFilePath& path,
                                                                   bool* folder = nullptr);
    static std::variant<std::shared_ptr<UploadFile>, QString> open(const QString& path);

    ~UploadFile();
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    // The size when it was opened; exactly this many bytes are sent.
    qint64 size() const { return m_size; }
    // The path of the file that was opened, after every symbolic link (empty if unknown).
    QString openedPath() const { return m_openedPath; }

    // The descriptor as a QFile on the calling thread. Only the first call gets it.
    std::unique_ptr<QFile> takeFile();

    // Whether the file's size or modification time differ from what they were at the open: what
    // went out may then be a mix of two versions, or no longer what the file holds.
    bool changedSinceOpen() const;

private:
    struct Stamp {
        qint64 size = 0;
        qint64 mtimeSeconds = 0;
        qint64 mtimeNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(int fd);

    UploadFile(int fd, Stamp stamp, QString openedPath)
        : m_fd(fd), m_size(stamp.size), m_stamp(stamp), m_openedPath(std::move(openedPath))
    {
    }
    int m_fd;
    qint64 m_size;
    Stamp m_stamp;
    QString m_openedPath;
    bool m_taken = false;
};

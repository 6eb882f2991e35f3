#pragma once

#include <QFile>
#include <QString>
#include <memory>
#include <variant>

// A file opened for upload. It is opened on the main thread, so the reader's checks and the
// bytes that go out are about the same file even if its path changes meanwhile; the open
// descriptor then moves to the HTTP client's thread, which reads it as the body goes out.
class UploadFile {
public:
    // The opened file, or a one-line reason why it cannot be uploaded.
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

private:
    UploadFile(int fd, qint64 size, QString openedPath)
        : m_fd(fd), m_size(size), m_openedPath(std::move(openedPath))
    {
    }
    int m_fd;
    qint64 m_size;
    QString m_openedPath;
};

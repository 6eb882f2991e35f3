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

    // The descriptor as a QFile on the calling thread. Only the first call gets it.
    std::unique_ptr<QFile> takeFile();

private:
    UploadFile(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    int m_fd;
    qint64 m_size;
};

#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <atomic>
#include <memory>

// The multipart body served piece by piece: the prefix, then the file's bytes as they are read,
// then the suffix. Memory stays at one read chunk whatever the file's size. Seekable, so the
// network stack can start the body again (for instance after a redirect).
class MultipartBodyDevice final : public QIODevice {
public:
    // `fileLength` bytes of `file` (open, read from its start) go between prefix and suffix.
    // When the file gives fewer, reading fails and `readFailed` is set.
    MultipartBodyDevice(QByteArray prefix, std::unique_ptr<QFile> file, qint64 fileLength,
                        QByteArray suffix, std::shared_ptr<std::atomic<bool>> readFailed = {});

    bool isSequential() const override { return false; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool reset() override { return seek(0); }
    bool atEnd() const override { return m_pos >= size(); }
    qint64 bytesAvailable() const override { return size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 fail();

    QByteArray m_prefix;
    std::unique_ptr<QFile> m_file;
    qint64 m_fileLength;
    QByteArray m_suffix;
    std::shared_ptr<std::atomic<bool>> m_readFailed;
    qint64 m_pos = 0;
};

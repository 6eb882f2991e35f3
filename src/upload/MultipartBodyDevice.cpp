#include "upload/MultipartBodyDevice.h"

#include <algorithm>
#include <cstring>

MultipartBodyDevice::MultipartBodyDevice(QByteArray prefix, std::unique_ptr<QFile> file,
                                         qint64 fileLength, QByteArray suffix,
                                         std::shared_ptr<std::atomic<bool>> readFailed)
    : m_prefix(std::move(prefix)), m_file(std::move(file)), m_fileLength(fileLength),
      m_suffix(std::move(suffix)), m_readFailed(std::move(readFailed))
{
    // Unbuffered: the network stack reads in large chunks already; a second buffer only copies.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 MultipartBodyDevice::size() const
{
    return m_prefix.size() + m_fileLength + m_suffix.size();
}

bool MultipartBodyDevice::seek(qint64 pos)
{
    if (pos < 0 || pos > size())
        return false;
    QIODevice::seek(pos);
    m_pos = pos;
    return true;
}

qint64 MultipartBodyDevice::fail()
{
    if (m_readFailed)
        m_readFailed->store(true);
    setErrorString(QStringLiteral("The file could not be read to its end"));
    return -1;
}

qint64 MultipartBodyDevice::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    const qint64 prefixEnd = m_prefix.size();
    const qint64 fileEnd = prefixEnd + m_fileLength;
    while (done < maxSize && m_pos < size()) {
        const qint64 want = maxSize - done;
        qint64 got = 0;
        if (m_pos < prefixEnd) {
            got = std::min(want, prefixEnd - m_pos);
            std::memcpy(data + done, m_prefix.constData() + m_pos, size_t(got));
        } else if (m_pos < fileEnd) {
            if (!m_file)
                return fail();
            const qint64 offset = m_pos - prefixEnd;
            if (m_file->pos() != offset && !m_file->seek(offset))
                return fail();
            got = m_file->read(data + done, std::min(want, fileEnd - m_pos));
            if (got <= 0)
                return fail();
        } else {
            got = std::min(want, size() - m_pos);
            std::memcpy(data + done, m_suffix.constData() + (m_pos - fileEnd), size_t(got));
        }
        done += got;
        m_pos += got;
    }
    return done;
}

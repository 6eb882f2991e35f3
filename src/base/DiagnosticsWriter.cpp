#include "base/DiagnosticsWriter.h"

#include <QByteArray>
#include <cerrno>
#include <pthread.h>
#include <unistd.h>

StreamLineWriter::StreamLineWriter(int fd, const char* streamName, std::size_t capacity)
    : m_fd(fd), m_streamName(streamName), m_capacity(capacity)
{
    m_pending.reserve(capacity);
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "log writer");
        run();
    });
}

StreamLineWriter::~StreamLineWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool StreamLineWriter::append(QByteArrayView line)
{
    const std::size_t size = std::size_t(line.size()) + 1;
    bool wake = false;
    {
        const std::lock_guard lock(m_mutex);
        if (m_pending.size() + size > m_capacity) {
            ++m_dropped;
            ++m_droppedUnreported;
            return false;
        }
        m_pending.insert(m_pending.end(), line.data(), line.data() + line.size());
        m_pending.push_back('\n');
        m_queuedTotal += size;
        // Only a writer that sleeps needs waking; a busy one finds the line on its next pass.
        wake = m_writerIdle;
        m_writerIdle = false;
    }
    if (wake)
        m_wake.notify_one();
    return true;
}

bool StreamLineWriter::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t target = m_queuedTotal;
    if (m_writtenTotal < target) {
        m_flushWanted = true;
        m_wake.notify_one();
    }
    return m_written.wait_for(lock, timeout, [&] { return m_writtenTotal >= target; });
}

std::uint64_t StreamLineWriter::droppedLines() const
{
    const std::lock_guard lock(m_mutex);
    return m_dropped;
}

void StreamLineWriter::run()
{
    std::vector<char> batch;
    batch.reserve(m_capacity);
    for (;;) {
        std::uint64_t dropped = 0;
        {
            std::unique_lock lock(m_mutex);
            if (m_pending.empty()) {
                m_writerIdle = true;
                m_wake.wait(lock, [&] { return m_stop || !m_pending.empty(); });
                if (m_pending.empty())
                    return;
            }
            batch.swap(m_pending);
            dropped = m_droppedUnreported;
            m_droppedUnreported = 0;
        }
        writeAll(batch.data(), batch.size());
        if (dropped) {
            // After the lines that did fit: they were queued before the ones that did not.
            const QByteArray note = "Diagnostics: " + QByteArray::number(dropped) +
                                    " lines were dropped while " + m_streamName +
                                    " was not being read\n";
            writeAll(note.constData(), std::size_t(note.size()));
        }
        {
            const std::lock_guard lock(m_mutex);
            m_writtenTotal += batch.size();
        }
        m_written.notify_all();
        batch.clear();
        // A line after a quiet spell goes at once; what follows it within the next moment (the
        // touch path logs one per touch) waits for that moment and goes in one write, so a
        // stream of lines costs neither its sender nor this thread a wake-up per line. A flush
        // or the end cuts the wait short.
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, kGather, [this] { return m_stop || m_flushWanted; });
        m_flushWanted = false;
    }
}

void StreamLineWriter::writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A closed or failed stream: nothing will read these lines.
        if (n <= 0)
            return;
        data += n;
        size -= std::size_t(n);
    }
}

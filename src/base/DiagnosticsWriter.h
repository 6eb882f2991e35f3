#pragma once

#include <QByteArrayView>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Writes whole lines to one file descriptor from a thread of its own, so that the threads that
// serve touches, requests and the window never wait on a pipe or terminal that is not being read.
// Lines wait in a bounded buffer; a line that does not fit is dropped and counted, and the count
// is written as a line of its own once the stream takes lines again.
class StreamLineWriter {
public:
    // `capacity` bytes of lines may wait.
    StreamLineWriter(int fd, const char* streamName, std::size_t capacity = 256 * 1024);
    // Ends the writer thread after what it is writing now (a write blocked on a stalled reader
    // keeps it: call only where the stream is known to drain, as tests do).
    ~StreamLineWriter();
    StreamLineWriter(const StreamLineWriter&) = delete;
    StreamLineWriter& operator=(const StreamLineWriter&) = delete;

    // Queues `line` and a newline; never blocks on the stream. False when it was dropped.
    bool append(QByteArrayView line);
    // Waits until what was queued before the call is written, at most `timeout`. False on time-out.
    bool flush(std::chrono::milliseconds timeout);
    // Lines dropped so far because the buffer was full.
    std::uint64_t droppedLines() const;

private:
    // How long the writer gathers the lines that follow one it has just written.
    static constexpr std::chrono::milliseconds kGather{50};

    void run();
    void writeAll(const char* data, std::size_t size);

    const int m_fd;
    const char* const m_streamName;
    const std::size_t m_capacity;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::vector<char> m_pending;
    // Bytes ever queued and ever written (or given up on), for flush().
    std::uint64_t m_queuedTotal = 0;
    std::uint64_t m_writtenTotal = 0;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_droppedUnreported = 0;
    bool m_writerIdle = false;
    // A flush() is waiting: the writer writes what there is without gathering more first.
    bool m_flushWanted = false;
    bool m_stop = false;
    std::thread m_thread;
};

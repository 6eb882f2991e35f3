#pragma once

#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// The SHA-256 of a stream, computed on a thread of its own while the caller goes on receiving
// and storing: hashing is the largest single cost of an upload, and on its own thread it overlaps
// with the socket and the file instead of adding to them. Through OpenSSL, which uses the CPU's
// SHA instructions (Qt's own implementation is several times slower). At most a few MiB wait in
// between; add() waits when the hasher falls behind.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void add(const char* data, qsizetype size);
    // The digest of everything added (raw bytes). Call once, at the end.
    QByteArray result();

private:
    void run();

    static constexpr qsizetype kMaxWaitingBytes = 8 << 20;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_pieces;
    qsizetype m_waitingBytes = 0;
    bool m_finished = false;
    QByteArray m_digest;
    std::thread m_thread;
};

#include "Sha256Stream.h"

#include <openssl/evp.h>

Sha256Stream::Sha256Stream() : m_thread([this] { run(); }) {}

Sha256Stream::~Sha256Stream()
{
    if (m_thread.joinable())
        result();
}

void Sha256Stream::add(const char* data, qsizetype size)
{
    if (size <= 0)
        return;
    QByteArray piece(data, size);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_waitingBytes < kMaxWaitingBytes; });
    m_waitingBytes += size;
    m_pieces.push_back(std::move(piece));
    m_changed.notify_all();
}

QByteArray Sha256Stream::result()
{
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    return m_digest;
}

void Sha256Stream::run()
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    for (;;) {
        QByteArray piece;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return !m_pieces.empty() || m_finished; });
            if (m_pieces.empty())
                break;
            piece = std::move(m_pieces.front());
            m_pieces.pop_front();
        }
        EVP_DigestUpdate(ctx, piece.constData(), size_t(piece.size()));
        {
            std::lock_guard lock(m_mutex);
            m_waitingBytes -= piece.size();
            m_changed.notify_all();
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    m_digest = QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

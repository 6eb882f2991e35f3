#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpSocket>
#include <optional>

// A plain HTTP/1.1 client over one connection that sends exactly the bytes it is given, so tests
// can send malformed requests too.
class HttpTestClient {
public:
    struct Answer {
        int status = 0;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        std::optional<QByteArray> header(QByteArrayView name) const
        {
            for (const auto& [k, v] : headers)
                if (k.compare(name, Qt::CaseInsensitive) == 0)
                    return v;
            return std::nullopt;
        }
    };

    bool connectTo(const QHostAddress& host, quint16 port, int timeoutMs = 3000)
    {
        m_socket.connectToHost(host, port);
        return m_socket.waitForConnected(timeoutMs);
    }

    bool send(const QByteArray& bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qint64 n =
                m_socket.write(bytes.constData() + at, qMin<qsizetype>(bytes.size() - at, 1 << 20));
            if (n < 0)
                return false;
            at += n;
            while (m_socket.bytesToWrite() > (4 << 20))
                if (!m_socket.waitForBytesWritten(5000))
                    return false;
        }
        while (m_socket.bytesToWrite() > 0)
            if (!m_socket.waitForBytesWritten(5000))
                return false;
        return true;
    }

    // The next answer, or absent when none came in time or the connection closed first.
    std::optional<Answer> read(int timeoutMs = 5000)
    {
        for (;;) {
            if (const auto a = parse())
                return a;
            if (m_socket.state() != QAbstractSocket::ConnectedState &&
                m_socket.bytesAvailable() == 0)
                return std::nullopt;
            if (!m_socket.waitForReadyRead(timeoutMs)) {
                m_buffer += m_socket.readAll();
                if (const auto a = parse())
                    return a;
                return std::nullopt;
            }
            m_buffer += m_socket.readAll();
        }
    }

    std::optional<Answer> exchange(const QByteArray& request, int timeoutMs = 5000)
    {
        if (!send(request))
            return std::nullopt;
        return read(timeoutMs);
    }

    // True when the server closed the connection (waiting up to timeoutMs).
    bool closedByPeer(int timeoutMs)
    {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            return true;
        m_socket.waitForDisconnected(timeoutMs);
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }

    QTcpSocket& socket() { return m_socket; }

    static std::optional<Answer> once(quint16 port, const QByteArray& request, int timeoutMs = 5000)
    {
        HttpTestClient c;
        if (!c.connectTo(QHostAddress(QStringLiteral("127.0.0.2")), port))
            return std::nullopt;
        return c.exchange(request, timeoutMs);
    }

private:
    std::optional<Answer> parse()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        Answer a;
        const QList<QByteArray> status = lines.first().trimmed().split(' ');
        a.status = status.value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            a.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        const qint64 length = a.header("Content-Length").value_or("0").toLongLong();
        if (m_buffer.size() < end + 4 + length)
            return std::nullopt;
        a.body = m_buffer.mid(end + 4, length);
        m_buffer.remove(0, end + 4 + length);
        if (a.status == 100)
            return parse();
        return a;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

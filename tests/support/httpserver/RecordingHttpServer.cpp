#include "RecordingHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <sys/socket.h>

QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v.isNull() ? QByteArray("") : v;
    }
    return {};
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& [n, v] : headers)
        names << n;
    return names;
}

struct RecordingHttpServer::Connection {
    QTcpSocket* socket = nullptr;
    QByteArray buffer;
    // While a request on this connection is held back, later ones are recorded but not answered
    // (HTTP/1.1 answers in order; Qt sends no second request on a busy connection anyway).
    bool stalled = false;
};

namespace {

QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Splits one complete request off the front of `buffer`; false while it is incomplete.
bool takeRequest(QByteArray& buffer, RecordedRequest& out)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    RecordedRequest request;
    request.requestLine = lines.value(0).chopped(lines.value(0).endsWith('\r') ? 1 : 0);
    const QList<QByteArray> parts = request.requestLine.split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            length = value.toLongLong();
    }
    const qsizetype bodyStart = headEnd + 4;
    if (buffer.size() - bodyStart < length)
        return false;
    request.body = buffer.mid(bodyStart, length);
    buffer.remove(0, bodyStart + length);
    out = std::move(request);
    return true;
}

QByteArray responseBytes(const ScriptedReply& reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                     (reply.reason.isEmpty() ? reasonFor(reply.status) : reply.reason) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : reply.headers) {
        out += name + ": " + value + "\r\n";
        hasLength |= name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (!hasLength)
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (reply.closeAfter)
        out += "Connection: close\r\n";
    return out + "\r\n" + reply.body;
}

} // namespace

RecordingHttpServer::RecordingHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingHttpServer::onNewConnection);
}

RecordingHttpServer::~RecordingHttpServer()
{
    dropConnections();
}

bool RecordingHttpServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

QString RecordingHttpServer::authority() const
{
    return address().toString() + QLatin1Char(':') + QString::number(port());
}

void RecordingHttpServer::setReply(const ScriptedReply& reply)
{
    m_reply = reply;
    m_responder = nullptr;
}

void RecordingHttpServer::setResponder(Responder responder)
{
    m_responder = std::move(responder);
}

bool RecordingHttpServer::waitForRequests(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return requestCount() >= count; }, timeoutMs);
}

void RecordingHttpServer::dropConnections()
{
    const auto connections = m_connections;
    m_connections.clear();
    for (Connection* c : connections) {
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
        delete c;
    }
}

void RecordingHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_accepted;
        auto* connection = new Connection{socket, {}, false};
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this,
                [this, connection] { onReadyRead(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    }
}

void RecordingHttpServer::onReadyRead(Connection* connection)
{
    connection->buffer += connection->socket->readAll();
    RecordedRequest request;
    while (takeRequest(connection->buffer, request)) {
        ++m_requestCount;
        if (m_keepRequests)
            m_requests.append(request);
        emit requestReceived(request);
        // The signal's receiver may have dropped every connection.
        if (!m_connections.contains(connection))
            return;
        if (connection->stalled)
            continue; // recorded, but it waits forever behind the one that is held back
        answer(connection, m_responder ? m_responder(request) : m_reply);
        if (!m_connections.contains(connection))
            return;
    }
}

void RecordingHttpServer::answer(Connection* connection, const ScriptedReply& reply)
{
    QTcpSocket* socket = connection->socket;
    switch (reply.behaviour) {
    case ScriptedReply::Behaviour::CloseAtOnce:
        socket->abort();
        forget(socket); // in case abort() did not report `disconnected`
        return;
    case ScriptedReply::Behaviour::ResetAtOnce: {
        // No linger: the close sends a reset instead of an orderly end.
        const linger noLinger{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                     sizeof noLinger);
        socket->abort();
        forget(socket);
        return;
    }
    case ScriptedReply::Behaviour::NeverAnswer:
        connection->stalled = true;
        return;
    case ScriptedReply::Behaviour::Raw:
        sendPieces(socket, reply.body, reply.trickleBytes, reply.trickleIntervalMs, true);
        return;
    case ScriptedReply::Behaviour::Answer:
        break;
    }
    QByteArray bytes = responseBytes(reply);
    if (reply.trickleBodyOnly && reply.trickleBytes > 0) {
        const qsizetype head = bytes.size() - reply.body.size();
        const QByteArray headBytes = bytes.left(head);
        bytes.remove(0, head);
        QTimer::singleShot(reply.delayMs, socket, [this, socket, headBytes, bytes, reply] {
            socket->write(headBytes);
            sendPieces(socket, bytes, reply.trickleBytes, reply.trickleIntervalMs,
                       reply.closeAfter);
        });
        return;
    }
    if (reply.delayMs <= 0) {
        sendPieces(socket, bytes, reply.trickleBytes, reply.trickleIntervalMs, reply.closeAfter);
        return;
    }
    // Later requests on this connection must not overtake the late one.
    connection->stalled = true;
    QTimer::singleShot(reply.delayMs, socket, [this, connection, socket, bytes, reply] {
        sendPieces(socket, bytes, reply.trickleBytes, reply.trickleIntervalMs, reply.closeAfter);
        if (m_connections.contains(connection))
            connection->stalled = false;
    });
}

void RecordingHttpServer::sendPieces(QTcpSocket* socket, QByteArray bytes, int pieceBytes,
                                     int intervalMs, bool closeAfter)
{
    if (pieceBytes <= 0 || bytes.size() <= pieceBytes) {
        socket->write(bytes);
        if (closeAfter)
            socket->disconnectFromHost();
        return;
    }
    socket->write(bytes.left(pieceBytes));
    socket->flush();
    QTimer::singleShot(
        intervalMs, socket,
        [this, socket, rest = bytes.mid(pieceBytes), pieceBytes, intervalMs, closeAfter] {
            sendPieces(socket, rest, pieceBytes, intervalMs, closeAfter);
        });
}

void RecordingHttpServer::forget(QTcpSocket* socket)
{
    for (qsizetype i = 0; i < m_connections.size(); ++i) {
        if (m_connections[i]->socket == socket) {
            delete m_connections.takeAt(i);
            socket->deleteLater();
            return;
        }
    }
}

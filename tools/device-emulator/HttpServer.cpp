#include "HttpServer.h"

#include "EventLog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;
constexpr int kMaxHeaders = 100;
constexpr qsizetype kBodyChunkBytes = 256 * 1024;

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool hasControlBytes(QByteArrayView text)
{
    for (char c : text)
        if ((uchar(c) < 0x20 && c != '\t') || uchar(c) == 0x7f)
            return true;
    return false;
}

QString printable(QByteArrayView text)
{
    QString out = QString::fromUtf8(text);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QChar(0xfffd);
    return out;
}

} // namespace

std::optional<QByteArray> HttpRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QList<QPair<QString, QString>> HttpRequest::queryItems() const
{
    QList<QPair<QString, QString>> items;
    if (query.isEmpty())
        return items;
    for (const QByteArray& piece : query.split('&')) {
        const qsizetype eq = piece.indexOf('=');
        if (eq < 0)
            items.append({QString::fromUtf8(piece), QString()});
        else
            items.append({QString::fromUtf8(piece.left(eq)), QString::fromUtf8(piece.mid(eq + 1))});
    }
    return items;
}

std::optional<QString> HttpRequest::queryItem(const QString& name) const
{
    for (const auto& [key, value] : queryItems())
        if (key == name)
            return value;
    return std::nullopt;
}

QByteArray HttpResponse::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

std::unique_ptr<HttpBodySink> HttpService::beginBody(const HttpRequest&,
                                                     std::optional<HttpResponse>*)
{
    return nullptr;
}

HttpReply::HttpReply(HttpConnection* connection) : m_connection(connection) {}

void HttpReply::send(const HttpResponse& response) const
{
    if (m_connection)
        m_connection->send(response);
}

void HttpReply::closeWithoutAnswer() const
{
    if (m_connection)
        m_connection->closeWithoutAnswer();
}

HttpServer::HttpServer(QString name, HttpService* service, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_service(service), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::acceptPending);
}

HttpServer::~HttpServer()
{
    m_server->close();
    // Connections are children; delete them while the set they leave is still alive.
    const auto connections = m_connections;
    qDeleteAll(connections);
}

bool HttpServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (m_server->listen(address, port))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

bool HttpServer::isListening() const
{
    return m_server->isListening();
}

void HttpServer::shutDown()
{
    m_server->close();
    const auto connections = m_connections;
    m_connections.clear();
    for (HttpConnection* c : connections)
        c->closeWithoutAnswer();
}

void HttpServer::acceptPending()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        m_connections.insert(new HttpConnection(socket, this));
}

void HttpServer::forget(HttpConnection* connection)
{
    m_connections.remove(connection);
}

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServer* server)
    : QObject(server), m_socket(socket), m_server(server)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readMore);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    readMore();
}

HttpConnection::~HttpConnection()
{
    if (m_sink && m_state == State::Body)
        m_sink->abandon();
    m_sink.reset();
    m_server->forget(this);
}

void HttpConnection::readMore()
{
    if (m_state == State::Closing)
        return;
    if (m_state == State::Body && m_sink) {
        // Stream straight through: the body never piles up in memory.
        // One buffer for the whole body: a fresh 256 KiB array per read is a fresh mapping of
        // untouched pages each time, which cost more than the data itself.
        if (m_chunk.size() != kBodyChunkBytes)
            m_chunk.resize(kBodyChunkBytes);
        while (m_bodyRemaining > 0 && m_socket->bytesAvailable() > 0) {
            const qint64 n =
                m_socket->read(m_chunk.data(), qMin<qint64>(m_bodyRemaining, m_chunk.size()));
            if (n <= 0)
                break;
            m_bodyRemaining -= n;
            m_sink->write(m_chunk.constData(), n);
        }
        if (m_bodyRemaining == 0)
            finishBody();
        return;
    }
    if (m_state == State::AwaitingReply) {
        // One request at a time: later bytes wait until this one is answered.
        return;
    }
    m_buffer.append(m_socket->readAll());
    process();
}

void HttpConnection::process()
{
    while (m_state == State::Head || (m_state == State::Body && !m_sink)) {
        if (m_state == State::Head) {
            const qsizetype end = m_buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_buffer.size() > kMaxHeadBytes)
                    fail(431,
                         QStringLiteral("request head longer than %1 bytes").arg(kMaxHeadBytes));
                return;
            }
            if (end > kMaxHeadBytes) {
                fail(431, QStringLiteral("request head longer than %1 bytes").arg(kMaxHeadBytes));
                return;
            }
            const QByteArray head = m_buffer.left(end);
            m_buffer.remove(0, end + 4);
            QString error;
            int status = 400;
            if (!parseHead(head, &error, &status)) {
                fail(status, error);
                return;
            }
            startRequest();
            continue;
        }
        // Buffered body.
        if (m_buffer.size() < m_bodyRemaining)
            return;
        m_request.body = m_buffer.left(m_bodyRemaining);
        m_buffer.remove(0, m_bodyRemaining);
        m_bodyRemaining = 0;
        finishBody();
    }
    if (m_state == State::Body && m_sink && !m_buffer.isEmpty()) {
        // Body bytes that came in with the head.
        const QByteArray first = m_buffer.left(m_bodyRemaining);
        m_buffer.remove(0, first.size());
        m_bodyRemaining -= first.size();
        m_sink->write(first.constData(), first.size());
        if (m_bodyRemaining == 0)
            finishBody();
        else
            readMore();
    }
}

bool HttpConnection::parseHead(const QByteArray& head, QString* error, int* status)
{
    m_request = HttpRequest();
    m_request.peerAddress = m_socket->peerAddress();
    m_request.peerPort = m_socket->peerPort();
    const QList<QByteArray> lines = head.split('\n');
    for (const QByteArray& line : lines) {
        if (!line.endsWith('\r') && &line != &lines.last()) {
            *error = QStringLiteral("a line of the request head does not end in CR LF");
            return false;
        }
    }
    auto stripped = [](const QByteArray& line) {
        return line.endsWith('\r') ? line.chopped(1) : line;
    };

    const QByteArray requestLine = stripped(lines.first());
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() ||
        hasControlBytes(parts[1])) {
        *error = QStringLiteral("malformed request line \"%1\"").arg(printable(requestLine));
        return false;
    }
    m_request.method = parts[0];
    m_request.target = parts[1];
    m_request.version = parts[2];
    if (!m_request.target.startsWith('/')) {
        *error =
            QStringLiteral("request target \"%1\" is not a path").arg(printable(m_request.target));
        return false;
    }
    if (m_request.version != "HTTP/1.1" && m_request.version != "HTTP/1.0") {
        *status = 505;
        *error = QStringLiteral("unsupported version \"%1\"").arg(printable(m_request.version));
        return false;
    }
    const qsizetype q = m_request.target.indexOf('?');
    m_request.path = q < 0 ? m_request.target : m_request.target.left(q);
    m_request.query = q < 0 ? QByteArray() : m_request.target.mid(q + 1);

    std::optional<QByteArray> contentLength;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = stripped(lines[i]);
        if (line.startsWith(' ') || line.startsWith('\t')) {
            *error = QStringLiteral("folded header line");
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) {
            *error = QStringLiteral("malformed header line \"%1\"").arg(printable(line));
            return false;
        }
        const QByteArray name = line.left(colon);
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (hasControlBytes(value)) {
            *error = QStringLiteral("control characters in header \"%1\"")
                         .arg(QString::fromLatin1(name));
            return false;
        }
        if (m_request.headers.size() >= kMaxHeaders) {
            *status = 431;
            *error = QStringLiteral("more than %1 headers").arg(kMaxHeaders);
            return false;
        }
        m_request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (contentLength && *contentLength != value) {
                *error = QStringLiteral("two different Content-Length headers");
                return false;
            }
            contentLength = value;
        }
    }
    if (m_request.header("Transfer-Encoding")) {
        *status = 501;
        *error = QStringLiteral("Transfer-Encoding is not supported; send a Content-Length");
        return false;
    }
    if (m_request.version == "HTTP/1.1" && !m_request.header("Host")) {
        *error = QStringLiteral("HTTP/1.1 request without a Host header");
        return false;
    }
    if (contentLength) {
        bool ok = false;
        const qint64 n = contentLength->toLongLong(&ok);
        const bool digitsOnly =
            !contentLength->isEmpty() && std::all_of(contentLength->begin(), contentLength->end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
        if (!ok || !digitsOnly || n < 0) {
            *error = QStringLiteral("bad Content-Length \"%1\"").arg(printable(*contentLength));
            return false;
        }
        m_request.contentLength = n;
    }
    const QByteArray connection = m_request.header("Connection").value_or(QByteArray()).toLower();
    m_keepAlive = m_request.version == "HTTP/1.1" ? !connection.contains("close")
                                                  : connection.contains("keep-alive");
    return true;
}

void HttpConnection::startRequest()
{
    QJsonArray headers;
    for (const auto& [name, value] : m_request.headers)
        headers.append(QJsonArray{QString::fromLatin1(name), QString::fromUtf8(value)});
    logEvent(
        QStringLiteral("http"),
        {{QStringLiteral("server"), m_server->name()},
         {QStringLiteral("method"), QString::fromLatin1(m_request.method)},
         {QStringLiteral("target"), QString::fromUtf8(m_request.target)},
         {QStringLiteral("version"), QString::fromLatin1(m_request.version)},
         {QStringLiteral("headers"), headers},
         {QStringLiteral("peer"), QHostAddress(m_request.peerAddress.toIPv4Address()).toString()}});

    std::optional<HttpResponse> answer;
    m_sink = m_server->service()->beginBody(m_request, &answer);
    if (answer) {
        m_sink.reset();
        m_keepAlive = false;
        writeResponse(*answer, true);
        return;
    }
    if (!m_sink && m_request.contentLength > m_server->maxBufferedBody()) {
        fail(413, QStringLiteral("body of %1 bytes is larger than this path takes")
                      .arg(m_request.contentLength));
        return;
    }
    m_bodyRemaining = m_request.contentLength;
    m_state = State::Body;
    if (m_bodyRemaining > 0 && m_request.header("Expect")
                                       .value_or(QByteArray())
                                       .compare("100-continue", Qt::CaseInsensitive) == 0)
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    if (m_bodyRemaining == 0)
        finishBody();
}

void HttpConnection::finishBody()
{
    m_state = State::AwaitingReply;
    // The service may answer at once, from inside handle(), or later.
    m_server->service()->handle(m_request, m_sink.get(), HttpReply(this));
}

void HttpConnection::send(const HttpResponse& response)
{
    if (m_state != State::AwaitingReply)
        return;
    writeResponse(response, !m_keepAlive);
    if (m_state == State::Closing)
        return;
    m_sink.reset();
    m_state = State::Head;
    m_request = HttpRequest();
    // A request that came in behind this one is parsed next, outside the service's call stack.
    QMetaObject::invokeMethod(this, &HttpConnection::readMore, Qt::QueuedConnection);
}

void HttpConnection::closeWithoutAnswer()
{
    if (m_state == State::Closing)
        return;
    if (m_state == State::Body && m_sink)
        m_sink->abandon();
    m_sink.reset();
    m_state = State::Closing;
    m_socket->abort();
    deleteLater();
}

void HttpConnection::fail(int status, const QString& reason)
{
    logLine(m_server->name(),
            QStringLiteral("%1 from %2: %3")
                .arg(status)
                .arg(QHostAddress(m_socket->peerAddress().toIPv4Address()).toString(), reason));
    logEvent(QStringLiteral("http-error"), {{QStringLiteral("server"), m_server->name()},
                                            {QStringLiteral("status"), status},
                                            {QStringLiteral("reason"), reason}});
    writeResponse(HttpResponse::text(status, reason.toUtf8() + '\n'), true);
}

void HttpConnection::writeResponse(const HttpResponse& response, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                     HttpResponse::reasonPhrase(response.status) + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += response.body;
    m_socket->write(out);
    if (close) {
        m_state = State::Closing;
        m_socket->disconnectFromHost();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    }
}

void HttpConnection::onDisconnected()
{
    if (m_state == State::Body && m_sink)
        m_sink->abandon();
    m_sink.reset();
    m_state = State::Closing;
    deleteLater();
}

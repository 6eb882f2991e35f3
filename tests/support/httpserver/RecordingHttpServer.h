#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// One request as it came off the wire.
struct RecordedRequest {
    QByteArray requestLine; // e.g. "GET /path?x=1 HTTP/1.1", without CR LF
    QByteArray method;
    QByteArray target;                            // path and query exactly as sent
    QList<QPair<QByteArray, QByteArray>> headers; // names and values in arrival order
    QByteArray body;

    // The first header of that name (case-insensitive), or a null QByteArray.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const { return !header(name).isNull(); }
    QList<QByteArray> headerNames() const;
};

// How the server answers one request.
struct ScriptedReply {
    enum class Behaviour {
        Answer,      // send the response (after delayMs, in chunks if trickle is set)
        CloseAtOnce, // close the connection as soon as the request is read, sending nothing
        ResetAtOnce, // the same, but with a reset (RST) instead of an orderly close
        NeverAnswer, // keep the connection open and send nothing
        Raw,         // send `body` as the whole response, bytes as they are, then close
    };
    Behaviour behaviour = Behaviour::Answer;
    int status = 200;
    QByteArray reason;                            // empty: a standard phrase for the status
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers; Content-Length is added
    QByteArray body;
    int delayMs = 0;              // wait this long before the first byte
    int trickleBytes = 0;         // > 0: send the response this many bytes at a time ...
    int trickleIntervalMs = 0;    // ... with this pause between pieces
    bool trickleBodyOnly = false; // send the status line and headers at once, then trickle
    bool closeAfter = false;      // close the connection once the response is out

    static ScriptedReply ok(QByteArray body) { return withStatus(200, std::move(body)); }
    static ScriptedReply withStatus(int status, QByteArray body = {})
    {
        ScriptedReply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static ScriptedReply of(Behaviour behaviour)
    {
        ScriptedReply r;
        r.behaviour = behaviour;
        return r;
    }
};

// A small HTTP/1.1 server on QTcpServer, living on the thread that creates it. Requests must
// carry their body with Content-Length (or none). Connections stay open between requests, as
// the client's keep-alive expects, unless the reply closes them.
class RecordingHttpServer : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<ScriptedReply(const RecordedRequest&)>;

    explicit RecordingHttpServer(QObject* parent = nullptr);
    ~RecordingHttpServer() override;

    // Port 0 picks a free port. Returns false (and keeps the reason in errorString()) on failure.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    QString errorString() const { return m_server.errorString(); }
    // "address:port", ready to follow "http://".
    QString authority() const;

    // Every request gets this reply, unless a responder is set.
    void setReply(const ScriptedReply& reply);
    // Decides the reply per request (called on the server's thread, in arrival order).
    void setResponder(Responder responder);

    QList<RecordedRequest> requests() const { return m_requests; }
    int requestCount() const { return m_requestCount; }
    // Long runs (soaks) count requests without keeping them, so the fixture does not grow.
    void setKeepRequests(bool keep) { m_keepRequests = keep; }
    // Spins the event loop until `count` requests have arrived, or the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);
    // Connections accepted over the server's life, and those still open.
    int connectionsAccepted() const { return m_accepted; }
    int openConnections() const { return int(m_connections.size()); }
    // Closes every open connection at once (e.g. to end requests that were never answered).
    void dropConnections();

signals:
    void requestReceived(const RecordedRequest& request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection* connection);
    void answer(Connection* connection, const ScriptedReply& reply);
    void sendPieces(QTcpSocket* socket, QByteArray bytes, int pieceBytes, int intervalMs,
                    bool closeAfter);
    void forget(QTcpSocket* socket);

    QTcpServer m_server;
    QList<Connection*> m_connections;
    QList<RecordedRequest> m_requests;
    ScriptedReply m_reply;
    Responder m_responder;
    int m_accepted = 0;
    int m_requestCount = 0;
    bool m_keepRequests = true;
};

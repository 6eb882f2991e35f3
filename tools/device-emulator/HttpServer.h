#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server of our own rather than QHttpServer: the device has to stream a large
// upload body to disk as it arrives, leave a request unanswered on purpose, and drop its port
// mid-session, none of which QHttpServer (Qt 6.4) lets a handler do.

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query
    QByteArray path;    // target before the first '?'
    QByteArray query;   // target after the first '?', undecoded; empty when there is none
    QByteArray version; // "HTTP/1.1" or "HTTP/1.0"
    QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent
    QHostAddress peerAddress;
    quint16 peerPort = 0;
    qint64 contentLength = 0;
    QByteArray body; // the body, when it was buffered (no body sink)

    // The first header of that name (case-insensitive), or absent.
    std::optional<QByteArray> header(QByteArrayView name) const;
    // Query items split at '&' and the first '=', as plain text: the device reads them unescaped.
    QList<QPair<QString, QString>> queryItems() const;
    std::optional<QString> queryItem(const QString& name) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain; charset=utf-8";

    static HttpResponse text(int status, const QByteArray& body)
    {
        return {status, body, "text/plain; charset=utf-8"};
    }
    static QByteArray reasonPhrase(int status);
};

// Receives a request body piece by piece, as it arrives.
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    virtual void write(const char* data, qsizetype size) = 0;
    // The connection ended before the whole body had arrived.
    virtual void abandon() = 0;
};

class HttpConnection;

// The way to answer one request: at once, later, or never (the client then waits).
class HttpReply {
public:
    HttpReply() = default;
    explicit HttpReply(HttpConnection* connection);
    void send(const HttpResponse& response) const;
    // Ends the connection without any answer, as a device that crashes mid-request would.
    void closeWithoutAnswer() const;

private:
    QPointer<HttpConnection> m_connection;
};

class HttpService {
public:
    virtual ~HttpService() = default;
    // The head has arrived. Return a sink to stream the body into, or nullptr to have the body
    // buffered into HttpRequest::body (small bodies only). Setting *answer instead answers at
    // once, without reading the body, and closes the connection.
    virtual std::unique_ptr<HttpBodySink> beginBody(const HttpRequest& request,
                                                    std::optional<HttpResponse>* answer);
    // The whole request has arrived; sink is what beginBody returned (or nullptr).
    virtual void handle(const HttpRequest& request, HttpBodySink* sink, const HttpReply& reply) = 0;
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    // name tags the log lines ("control", "upload").
    HttpServer(QString name, HttpService* service, QObject* parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress& address, quint16 port, QString* error);
    // Stops listening and drops every open connection: the port is closed from now on.
    void shutDown();
    bool isListening() const;

    void setMaxBufferedBody(qint64 bytes) { m_maxBufferedBody = bytes; }
    qint64 maxBufferedBody() const { return m_maxBufferedBody; }
    const QString& name() const { return m_name; }
    HttpService* service() const { return m_service; }

private:
    void acceptPending();
    friend class HttpConnection;
    void forget(HttpConnection* connection);

    QString m_name;
    HttpService* m_service;
    QTcpServer* m_server;
    QSet<HttpConnection*> m_connections;
    qint64 m_maxBufferedBody = 1024 * 1024;
};

// One client connection: parses requests strictly, one at a time, and keeps the connection open
// between them unless the client asks otherwise.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket* socket, HttpServer* server);
    ~HttpConnection() override;

    void send(const HttpResponse& response);
    void closeWithoutAnswer();

private:
    enum class State { Head, Body, AwaitingReply, Closing };

    void readMore();
    void process();
    bool parseHead(const QByteArray& head, QString* error, int* status);
    void startRequest();
    void finishBody();
    void fail(int status, const QString& reason);
    void writeResponse(const HttpResponse& response, bool close);
    void onDisconnected();

    QTcpSocket* m_socket;
    HttpServer* m_server;
    State m_state = State::Head;
    QByteArray m_buffer;
    QByteArray m_chunk; // a streamed body passes through here
    HttpRequest m_request;
    qint64 m_bodyRemaining = 0;
    bool m_keepAlive = true;
    std::unique_ptr<HttpBodySink> m_sink;
};

#pragma once

#include "HttpServer.h"
#include "PingScenario.h"

class TouchSender;

// The device's control server: touchback on and off, the heartbeat ping and the cast trigger.
class ControlService : public HttpService {
public:
    explicit ControlService(TouchSender* touches);

    void setServer(HttpServer* server) { m_server = server; }
    void setPingScenario(const PingScenario& scenario);
    const PingScenario& pingScenario() const { return m_scenario; }

    void handle(const HttpRequest& request, HttpBodySink* sink, const HttpReply& reply) override;

private:
    void enableWifiTouchback(const HttpRequest& request, const HttpReply& reply);
    void pingServerWithIP(const HttpRequest& request, const HttpReply& reply);
    void ws(const HttpRequest& request, const HttpReply& reply);
    void answer(const HttpRequest& request, const HttpReply& reply, int status,
                const QByteArray& body, const QString& note = {});

    TouchSender* m_touches;
    HttpServer* m_server = nullptr;
    PingScenario m_scenario;
    int m_pingsSinceEnable = 0;
};

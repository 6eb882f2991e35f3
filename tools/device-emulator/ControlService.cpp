#include "ControlService.h"

#include "EventLog.h"
#include "TouchSender.h"

#include <QJsonObject>

namespace {

QString peerOf(const HttpRequest& request)
{
    return QHostAddress(request.peerAddress.toIPv4Address()).toString();
}

// Four decimal octets, nothing else: the address the computer tells us is used as it is.
std::optional<QHostAddress> strictIPv4(const QString& text)
{
    const QStringList octets = text.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return std::nullopt;
    for (const QString& o : octets) {
        bool ok = false;
        const int v = o.toInt(&ok);
        if (o.isEmpty() || o.size() > 3 || !ok || v < 0 || v > 255 ||
            (o.size() > 1 && o.startsWith(QLatin1Char('0'))) ||
            !std::all_of(o.begin(), o.end(), [](QChar c) { return c.isDigit(); }))
            return std::nullopt;
    }
    return QHostAddress(text);
}

bool isFlag(const std::optional<QString>& v)
{
    return v && (*v == QLatin1String("true") || *v == QLatin1String("false"));
}

} // namespace

ControlService::ControlService(TouchSender* touches) : m_touches(touches) {}

void ControlService::setPingScenario(const PingScenario& scenario)
{
    m_scenario = scenario;
}

void ControlService::answer(const HttpRequest& request, const HttpReply& reply, int status,
                            const QByteArray& body, const QString& note)
{
    QString line = QStringLiteral("%1 %2 from %3 -> %4 %5")
                       .arg(QString::fromLatin1(request.method), QString::fromUtf8(request.target),
                            peerOf(request))
                       .arg(status)
                       .arg(QString::fromUtf8(body).simplified());
    if (!note.isEmpty())
        line += QStringLiteral("; ") + note;
    logLine(QStringLiteral("control"), line);
    reply.send(HttpResponse::text(status, body));
}

void ControlService::handle(const HttpRequest& request, HttpBodySink*, const HttpReply& reply)
{
    struct Route {
        const char* path;
        const char* method;
        void (ControlService::*handler)(const HttpRequest&, const HttpReply&);
    };
    static const Route routes[] = {
        {"/enableWifiTouchback", "GET", &ControlService::enableWifiTouchback},
        {"/pingServerWithIP", "GET", &ControlService::pingServerWithIP},
        {"/ws", "POST", &ControlService::ws},
    };
    for (const Route& r : routes) {
        if (request.path != r.path)
            continue;
        if (request.method != r.method) {
            answer(request, reply, 405, QByteArray(r.path) + " takes " + r.method + '\n');
            return;
        }
        (this->*r.handler)(request, reply);
        return;
    }
    answer(request, reply, 404, "no such path on the control server\n");
}

void ControlService::enableWifiTouchback(const HttpRequest& request, const HttpReply& reply)
{
    const std::optional<QString> ip = request.queryItem(QStringLiteral("ip"));
    const std::optional<QString> enable = request.queryItem(QStringLiteral("enable"));
    const std::optional<QString> hidemenu = request.queryItem(QStringLiteral("hidemenu"));
    const std::optional<QString> isHDMI = request.queryItem(QStringLiteral("isHDMI"));
    QJsonObject record{{QStringLiteral("query"), QString::fromUtf8(request.query)},
                       {QStringLiteral("peer"), peerOf(request)}};
    auto put = [&record](const char* key, const std::optional<QString>& v) {
        if (v)
            record.insert(QLatin1String(key), *v);
    };
    put("ip", ip);
    put("enable", enable);
    put("hidemenu", hidemenu);
    put("isHDMI", isHDMI);

    QString problem;
    const std::optional<QHostAddress> target = ip ? strictIPv4(*ip) : std::nullopt;
    if (!ip)
        problem = QStringLiteral("the query has no ip");
    else if (!target)
        problem = QStringLiteral("ip \"%1\" is not a dotted IPv4 address").arg(*ip);
    else if (!isFlag(enable) || !isFlag(hidemenu) || !isFlag(isHDMI))
        problem = QStringLiteral("enable, hidemenu and isHDMI must each be true or false");
    if (!problem.isEmpty()) {
        record.insert(QStringLiteral("status"), 400);
        record.insert(QStringLiteral("error"), problem);
        logEvent(QStringLiteral("enableWifiTouchback"), record);
        answer(request, reply, 400, problem.toUtf8() + '\n');
        return;
    }

    if (*enable == QLatin1String("true")) {
        m_pingsSinceEnable = 0;
        QString reason;
        if (!m_touches->enable(*target, &reason)) {
            record.insert(QStringLiteral("status"), 403);
            record.insert(QStringLiteral("error"), reason);
            logEvent(QStringLiteral("enableWifiTouchback"), record);
            logEvent(QStringLiteral("touch-refused"),
                     {{QStringLiteral("ip"), *ip}, {QStringLiteral("reason"), reason}});
            answer(request, reply, 403,
                   QByteArray("touches are not sent there: ") + reason.toUtf8() + '\n');
            return;
        }
        record.insert(QStringLiteral("status"), 200);
        logEvent(QStringLiteral("enableWifiTouchback"), record);
        answer(request, reply, 200, "OK",
               QStringLiteral("touches on, to %1:%2 (hidemenu=%3, isHDMI=%4)")
                   .arg(*ip)
                   .arg(m_touches->port())
                   .arg(*hidemenu, *isHDMI));
    } else {
        m_touches->disable();
        record.insert(QStringLiteral("status"), 200);
        logEvent(QStringLiteral("enableWifiTouchback"), record);
        answer(request, reply, 200, "OK", QStringLiteral("touches off (isHDMI=%1)").arg(*isHDMI));
    }
}

void ControlService::pingServerWithIP(const HttpRequest& request, const HttpReply& reply)
{
    const int n = ++m_pingsSinceEnable;
    QJsonObject record{{QStringLiteral("query"), QString::fromUtf8(request.query)},
                       {QStringLiteral("peer"), peerOf(request)},
                       {QStringLiteral("n"), n},
                       {QStringLiteral("scenario"), m_scenario.describe()}};
    if (const auto ip = request.queryItem(QStringLiteral("ip")))
        record.insert(QStringLiteral("ip"), *ip);
    if (const auto msg = request.queryItem(QStringLiteral("msg")))
        record.insert(QStringLiteral("msg"), *msg);

    switch (m_scenario.kind) {
    case PingScenario::Kind::Hang:
        record.insert(QStringLiteral("answer"), QStringLiteral("none (hang)"));
        logEvent(QStringLiteral("ping"), record);
        logLine(QStringLiteral("control"),
                QStringLiteral("GET %1 from %2 -> no answer (scenario hang, ping %3)")
                    .arg(QString::fromUtf8(request.target), peerOf(request))
                    .arg(n));
        return; // the reply is dropped: the connection stays open and silent
    case PingScenario::Kind::Closed:
        record.insert(QStringLiteral("answer"), QStringLiteral("none (closed)"));
        logEvent(QStringLiteral("ping"), record);
        logLine(QStringLiteral("control"),
                QStringLiteral(
                    "GET %1 from %2 -> connection dropped, control port closed (scenario closed)")
                    .arg(QString::fromUtf8(request.target), peerOf(request)));
        reply.closeWithoutAnswer();
        if (m_server)
            m_server->shutDown();
        return;
    default:
        break;
    }
    const PingScenario::Answer a = m_scenario.answerFor(n);
    record.insert(QStringLiteral("status"), a.status);
    record.insert(QStringLiteral("answer"), QString::fromUtf8(a.body));
    logEvent(QStringLiteral("ping"), record);
    answer(request, reply, a.status, a.body,
           QStringLiteral("ping %1, scenario %2").arg(n).arg(m_scenario.describe()));
}

void ControlService::ws(const HttpRequest& request, const HttpReply& reply)
{
    logEvent(QStringLiteral("ws"), {{QStringLiteral("body"), QString::fromUtf8(request.body)},
                                    {QStringLiteral("bytes"), int(request.body.size())},
                                    {QStringLiteral("peer"), peerOf(request)}});
    answer(request, reply, 200, "OK",
           QStringLiteral("body %1").arg(QString::fromUtf8(request.body).left(200)));
}

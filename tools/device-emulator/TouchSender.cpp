#include "TouchSender.h"

#include "EventLog.h"

#include <QDateTime>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace {
constexpr int kLoopPauseMs = 500;
}

TouchSender::TouchSender(QHostAddress ownAddress, quint16 targetPort, QObject* parent)
    : QObject(parent), m_own(std::move(ownAddress)), m_port(targetPort)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TouchSender::step);

    if (m_own.isLoopback()) {
        m_ownPrefix = 8;
    } else {
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry& entry : iface.addressEntries())
                if (entry.ip() == m_own)
                    m_ownPrefix = entry.prefixLength();
    }
}

bool TouchSender::open(QString* error)
{
    m_socket = new QUdpSocket(this);
    // Bound to our own address, so the receiver sees touches come from the device it paired with.
    if (!m_socket->bind(m_own, 0)) {
        *error = QStringLiteral("cannot bind a UDP socket to %1: %2")
                     .arg(m_own.toString(), m_socket->errorString());
        return false;
    }
    return true;
}

std::optional<QString> TouchSender::refusalFor(const QHostAddress& target) const
{
    if (target.protocol() != QAbstractSocket::IPv4Protocol || target.isNull())
        return QStringLiteral("%1 is not an IPv4 address").arg(target.toString());
    if (target.isMulticast() || target.isBroadcast())
        return QStringLiteral("%1 is not a single host").arg(target.toString());
    if (!target.isInSubnet(m_own, m_ownPrefix))
        return QStringLiteral("%1 is not on this emulator's network %2/%3")
            .arg(target.toString(), m_own.toString())
            .arg(m_ownPrefix);
    if (m_ownPrefix < 31) {
        const quint32 mask = m_ownPrefix == 0 ? 0 : ~quint32(0) << (32 - m_ownPrefix);
        const quint32 host = target.toIPv4Address() & ~mask;
        if (host == 0 || host == ~mask)
            return QStringLiteral("%1 is the network's own or broadcast address")
                .arg(target.toString());
    }
    return std::nullopt;
}

bool TouchSender::enable(const QHostAddress& target, QString* reason)
{
    stop();
    if (const auto refusal = refusalFor(target)) {
        m_target.reset();
        *reason = *refusal;
        return false;
    }
    m_target = target;
    if (m_startScript) {
        m_script = m_startScript;
        m_loop = m_startLoop;
        m_index = 0;
        m_streamSent = 0;
        scheduleNext(m_startDelayMs);
    }
    return true;
}

void TouchSender::disable()
{
    stop();
    m_target.reset();
}

void TouchSender::setStartScript(std::optional<TouchScript> script, bool loop, int delayMs)
{
    m_startScript = std::move(script);
    m_startLoop = loop;
    m_startDelayMs = delayMs;
}

bool TouchSender::play(const TouchScript& script, bool loop, QString* error)
{
    if (!m_target) {
        *error = QStringLiteral("no computer has enabled touchback yet");
        return false;
    }
    stop();
    m_script = script;
    m_loop = loop;
    m_index = 0;
    m_streamSent = 0;
    scheduleNext(0);
    return true;
}

void TouchSender::stop()
{
    m_timer.stop();
    m_script.reset();
}

void TouchSender::scheduleNext(int ms)
{
    m_timer.start(ms);
}

void TouchSender::step()
{
    // Runs steps until one asks for a pause.
    while (m_script && m_target) {
        if (m_index >= m_script->steps.size()) {
            if (!m_loop) {
                logLine(QStringLiteral("touch"),
                        QStringLiteral("script done: %1").arg(m_script->text));
                logEvent(QStringLiteral("touch-script-done"),
                         {{QStringLiteral("script"), m_script->text}});
                m_script.reset();
                return;
            }
            m_index = 0;
            m_streamSent = 0;
            scheduleNext(kLoopPauseMs);
            return;
        }
        const TouchStep& s = m_script->steps[m_index];
        switch (s.kind) {
        case TouchStep::Kind::Event:
            ++m_index;
            send(touchDatagram(s.word, s.x, s.y, QDateTime::currentMSecsSinceEpoch()));
            break;
        case TouchStep::Kind::Raw:
            ++m_index;
            send(s.raw);
            break;
        case TouchStep::Kind::Wait:
            ++m_index;
            scheduleNext(s.ms);
            return;
        case TouchStep::Kind::Stream: {
            if (m_streamSent == 0)
                m_streamClock.start();
            if (s.count > 0 && m_streamSent >= s.count) {
                ++m_index;
                m_streamSent = 0;
                break;
            }
            const TouchPoint p = streamPoint(m_streamSent);
            ++m_streamSent;
            send(touchDatagram("MOVE", p.x, p.y, QDateTime::currentMSecsSinceEpoch()));
            // Due times count from the stream's start, so the rate does not drift.
            const qint64 due = qint64(m_streamSent) * 1000 / s.rate;
            scheduleNext(int(qMax<qint64>(0, due - m_streamClock.elapsed())));
            return;
        }
        }
    }
}

void TouchSender::send(const QByteArray& datagram)
{
    if (!m_target || !m_socket)
        return;
    const qint64 sent = m_socket->writeDatagram(datagram, *m_target, m_port);
    const QString to = QStringLiteral("%1:%2").arg(m_target->toString()).arg(m_port);
    if (sent != datagram.size()) {
        logLine(QStringLiteral("touch"),
                QStringLiteral("could not send %1 to %2: %3")
                    .arg(QString::fromUtf8(datagram), to, m_socket->errorString()));
        return;
    }
    logLine(QStringLiteral("touch"),
            QStringLiteral("%1 -> %2").arg(QString::fromUtf8(datagram), to));
    logEvent(QStringLiteral("touch"), {{QStringLiteral("datagram"), QString::fromUtf8(datagram)},
                                       {QStringLiteral("to"), to}});
}

#pragma once

#include "TouchScript.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <optional>

class QUdpSocket;

// Sends the emulated screen's touches as UDP datagrams from the emulator's own address to the
// computer that enabled touchback, and only there.
class TouchSender : public QObject {
    Q_OBJECT
public:
    TouchSender(QHostAddress ownAddress, quint16 targetPort, QObject* parent = nullptr);

    bool open(QString* error);

    // Why a target is refused, or absent when it is acceptable: it must be a single host on the
    // emulator's own network (the subnet of its own address), so that touches never travel
    // through a router to some other network.
    std::optional<QString> refusalFor(const QHostAddress& target) const;

    // Touchback enabled by `target`: sends from now on go there; the start script, if any,
    // plays after the start delay. Returns false (with a reason) for a refused target.
    bool enable(const QHostAddress& target, QString* reason);
    // Touchback disabled: playing stops and the target is forgotten.
    void disable();
    std::optional<QHostAddress> target() const { return m_target; }
    quint16 port() const { return m_port; }

    // The script that plays whenever touchback is enabled.
    void setStartScript(std::optional<TouchScript> script, bool loop, int delayMs);
    // Plays a script now to the current target (replacing what plays).
    bool play(const TouchScript& script, bool loop, QString* error);
    void stop();
    bool playing() const { return m_script.has_value(); }

private:
    void step();
    void send(const QByteArray& datagram);
    void scheduleNext(int ms);

    QHostAddress m_own;
    quint16 m_port;
    QUdpSocket* m_socket = nullptr;
    std::optional<QHostAddress> m_target;
    int m_ownPrefix = 32;

    std::optional<TouchScript> m_startScript;
    bool m_startLoop = false;
    int m_startDelayMs = 0;

    std::optional<TouchScript> m_script;
    bool m_loop = false;
    qsizetype m_index = 0;
    int m_streamSent = 0;
    QElapsedTimer m_streamClock;
    QTimer m_timer;
};

#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <memory>

class HostileHttpDeviceWorker;

// A device's HTTP server that misbehaves on purpose: it hangs, trickles, closes mid-reply, sends
// huge or endless replies, or swallows a huge upload. It runs on a thread of its own, so the
// bytes it moves never cost the main thread whose responsiveness the test measures, and it keeps
// nothing it reads (a 1 GiB upload costs no memory here).
class HostileHttpDevice {
public:
    enum class Behaviour {
        Answer,        // read the request and its body, then send the reply
        Hang,          // accept, then read nothing: the sender's socket fills up and stalls
        ReadAndHang,   // read the request and its body, send nothing
        Trickle,       // the reply, one byte per trickleIntervalMs (the first trickleBytes bytes)
        CloseMidReply, // half the reply, then close
        CloseAtOnce,   // close as soon as the connection is accepted
        Endless,       // "200 OK" with no length, then a body that never ends
    };
    struct Plan {
        Behaviour behaviour = Behaviour::Answer;
        int status = 200;
        QByteArray body;
        qint64 fillerBodyBytes = 0;    // this many bytes of filler after `body`
        qint64 headerPaddingBytes = 0; // one extra header line of about this size
        int trickleIntervalMs = 1000;
        qint64 trickleBytes = -1;      // trickle this many bytes, then the rest at once (-1: all)
        qint64 readBytesPerSecond = 0; // > 0: take the request's body no faster than this

        static Plan of(Behaviour behaviour)
        {
            Plan plan;
            plan.behaviour = behaviour;
            return plan;
        }
    };

    HostileHttpDevice();
    ~HostileHttpDevice();
    HostileHttpDevice(const HostileHttpDevice&) = delete;
    HostileHttpDevice& operator=(const HostileHttpDevice&) = delete;

    // Port 0 picks a free one. False when the address or port cannot be had.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_port; }

    // Applies to requests that arrive from now on.
    void setPlan(const Plan& plan);

    int connectionsAccepted() const { return m_connections.load(); }
    int openConnections() const { return m_open.load(); }
    // Requests whose head has arrived, and those whose body has arrived in full.
    int requestsStarted() const { return m_requestsStarted.load(); }
    int requestsCompleted() const { return m_requestsCompleted.load(); }
    qint64 requestBodyBytes() const { return m_bodyBytes.load(); }
    qint64 replyBytesSent() const { return m_bytesSent.load(); }
    // The head (request line and headers) of the latest request.
    QByteArray lastRequestHead() const;

    // Closes every connection at once, ending whatever hangs on them.
    void closeAll();
    // Every connection is read again (and the bytes dropped), as by a device that has stopped
    // reading and resumes: only then can it see a sender's close that queued behind the bytes it
    // did not take.
    void readAgain();

private:
    friend class HostileHttpDeviceWorker;
    QThread m_thread;
    std::unique_ptr<HostileHttpDeviceWorker> m_worker;
    quint16 m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_open{0};
    std::atomic<int> m_requestsStarted{0};
    std::atomic<int> m_requestsCompleted{0};
    std::atomic<qint64> m_bodyBytes{0};
    std::atomic<qint64> m_bytesSent{0};
    mutable QMutex m_mutex;
    QByteArray m_lastHead;
    Plan m_plan;
};

#include "touchback/TouchPath.h"

#include "base/MainThread.h"
#include "touchback/MouseSimulate.h"
#include "touchback/UdpTouchReceiver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <future>
#include <pthread.h>

// The part that lives on the touch thread: the backend and the receiver, whose start it hears.
class TouchPath::Worker final {
public:
    Worker(TouchPath& path, SinkFactory makeSink, std::shared_ptr<const TouchTarget> target,
           std::shared_ptr<const TouchRoutes> routes)
        : m_sink(makeSink()), m_target(target),
          m_receiver(
              [sink = m_sink, target = std::move(target)] {
                  return std::make_unique<MouseSimulate>(sink, targetMonitorSize(target, sink));
              },
              std::move(routes))
    {
        // A backend may learn of a change on any thread (a lost connection, a refused
        // consent); the dashboard hears of it on its own. The path outlives this worker, and
        // a call still queued when the path goes is dropped with it.
        m_sink->setReachListener([path = &path](const TouchReach&) {
            postTo(path, [path] { emit path->reachChanged(); });
        });
        // Direct: the receiver reports from within start(), on this thread.
        QObject::connect(&m_receiver, &TouchReceiver::started, &m_receiver,
                         [this] { m_started.ready = true; });
        QObject::connect(&m_receiver, &TouchReceiver::portFailed, &m_receiver,
                         [this](const QString& error) {
                             m_started = {false, error};
                         });
    }
    ~Worker() { m_sink->setReachListener(nullptr); }

    struct Started {
        bool ready = false;
        QString error;
    };
    Started start()
    {
        // The old socket's reader drives the sink too: it ends first, so the two never do.
        m_receiver.closeSocket();
        // The backend knows its monitor before it starts, so it is ready for the first touch.
        if (const std::optional<DesktopMonitor> monitor = m_target->current();
            monitor && m_sink->targetMonitor() != *monitor)
            m_sink->setTargetMonitor(*monitor);
        m_sink->touchWanted();
        m_started = {};
        m_receiver.start();
        return m_started;
    }
    void closeSocket() { m_receiver.closeSocket(); }
    // Thread-safe: the window is an atomic inside the receiver.
    void setTouchWindow(const std::optional<QString>& device) { m_receiver.setTouchWindow(device); }
    TouchReach reach() const { return m_sink->reach(); }
    MouseSimulate* mouseSimulator() const { return m_receiver.mouseSimulator(); }
    quint64 datagramsArrived() const { return m_receiver.datagramsArrived(); }

private:
    std::shared_ptr<MouseEventSink> m_sink;
    std::shared_ptr<const TouchTarget> m_target;
    UdpTouchReceiver m_receiver;
    Started m_started;
};

TouchPath::TouchPath(SinkFactory makeSink, std::shared_ptr<const TouchTarget> target,
                     std::shared_ptr<const TouchRoutes> routes)
{
    // Shared: its set_value may still be returning on the thread when get() has returned here.
    auto adopted = std::make_shared<std::promise<QThread*>>();
    m_thread = std::thread([this, adopted] {
        pthread_setname_np(pthread_self(), "touch path");
        QEventLoop loop; // the thread's event dispatcher, before anything is posted to it
        adopted->set_value(QThread::currentThread());
        loop.exec();
        delete m_threadContext;
    });
    m_threadContext = new QObject;
    m_threadContext->moveToThread(adopted->get_future().get());
    onTouchThread([&] {
        m_worker = std::make_unique<Worker>(*this, std::move(makeSink), std::move(target),
                                            std::move(routes));
    });
}

TouchPath::~TouchPath()
{
    onTouchThread([this] {
        m_worker.reset();
        QThread::currentThread()->quit();
    });
    m_thread.join();
}

void TouchPath::onTouchThread(const std::function<void()>& work) const
{
    runOn(m_threadContext, work);
}

void TouchPath::start()
{
    Worker::Started result;
    onTouchThread([&] { result = m_worker->start(); });
    if (result.ready) {
        m_portReach = TouchReach::yes();
        emit started();
    } else {
        m_portReach = TouchReach::no(portTakenReason());
        emit portFailed(result.error);
    }
    emit reachChanged();
}

void TouchPath::closeSocket()
{
    onTouchThread([this] { m_worker->closeSocket(); });
}

void TouchPath::setTouchWindow(const std::optional<QString>& deviceAddress)
{
    m_worker->setTouchWindow(deviceAddress);
}

TouchReach TouchPath::reach() const
{
    // The port first: without it nothing arrives, whatever the backend can do.
    if (!m_portReach.reachable)
        return m_portReach;
    return m_worker->reach();
}

quint64 TouchPath::datagramsArrived() const
{
    return m_worker->datagramsArrived();
}

MouseSimulate* TouchPath::mouseSimulator() const
{
    return m_worker->mouseSimulator();
}

QString TouchPath::portTakenReason()
{
    return QCoreApplication::translate(
               "TouchReach", "Touches cannot reach this computer: another program is using the "
                             "touch port (UDP %1). Quit that program, then turn touch off and on "
                             "again.")
        .arg(UdpTouchReceiver::touchPort);
}

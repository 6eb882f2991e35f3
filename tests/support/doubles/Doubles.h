#pragma once

#include "EventLog.h"
#include "app/AppServices.h"
#include "app/DashboardWiring.h"
#include "toolkit/AlertPresenter.h"

#include <QTimer>
#include <QUrl>

// Records "enable(<enable>,<fromHDMI>,<address or absent>)".
class RecordingTouchbackRequester final : public TouchbackRequester {
public:
    explicit RecordingTouchbackRequester(EventLog& log) : m_log(log) {}
    void requestTouchback(bool enable, bool fromHDMI, const std::optional<QString>& ip) override
    {
        m_log.record(QStringLiteral("enable(%1,%2,%3)")
                         .arg(enable ? "true" : "false", fromHDMI ? "true" : "false",
                              ip.value_or(QStringLiteral("absent"))));
    }

private:
    EventLog& m_log;
};

// Records "startReceiver" and "closeSocket", and keeps whether a socket is open. With
// `reportsReady`, a start says it is receiving, as the real receiver does.
class RecordingTouchReceiver final : public TouchReceiver {
public:
    explicit RecordingTouchReceiver(EventLog& log) : m_log(log) {}
    void start() override
    {
        m_log.record(QStringLiteral("startReceiver"));
        open = true;
        if (reportsReady)
            emit started();
    }
    void closeSocket() override
    {
        m_log.record(QStringLiteral("closeSocket"));
        open = false;
    }
    void setTouchWindow(const std::optional<QString>& deviceAddress) override
    {
        touchWindow = deviceAddress;
    }
    TouchReach reach() const override { return reachNow; }
    quint64 datagramsArrived() const override { return arrived; }
    // As a backend or the port does: the reach changes, and says so.
    void changeReach(TouchReach to)
    {
        reachNow = std::move(to);
        emit reachChanged();
    }

    bool open = false;
    // The device whose touches may act, as the dashboard last set it.
    std::optional<QString> touchWindow;
    bool reportsReady = true;
    TouchReach reachNow;
    // Datagrams come to the port, as datagramsArrived() counts them.
    quint64 arrived = 0;

private:
    EventLog& m_log;
};

// Records "startServerPing" and "stopServerPing", and keeps the running state with the real
// one's rules (a start while running and a stop while stopped change nothing) and the address
// it was given. endTouchback() says what the real one says on "cast off", "busy" or failures.
class RecordingHeartbeat final : public Heartbeat {
public:
    explicit RecordingHeartbeat(EventLog& log) : m_log(log) {}
    void startServerPing() override
    {
        m_log.record(QStringLiteral("startServerPing"));
        m_running = true;
    }
    void stopServerPing() override
    {
        m_log.record(QStringLiteral("stopServerPing"));
        m_running = false;
    }
    bool isRunning() const override { return m_running; }
    void setDeviceAddress(const std::optional<QString>& address) override
    {
        deviceAddress = address;
    }
    void endTouchback() { emit touchbackEnded(); }
    void answer() { emit deviceAnswered(); }

    std::optional<QString> deviceAddress;

private:
    EventLog& m_log;
    bool m_running = false;
};

// Records the upload side's calls by name ("uploadFileURL:<url>" with its argument), and keeps
// the pairing it was given.
class RecordingFileIntake final : public FileIntake {
public:
    explicit RecordingFileIntake(EventLog& log) : m_log(log) {}
    void setPairing(const std::optional<QString>& address, bool uploadEnabled) override
    {
        deviceAddress = address;
        fileUploadEnabled = uploadEnabled;
    }
    void uploadFileAction() override { m_log.record(QStringLiteral("uploadFileAction")); }
    void uploadFileURL(const QUrl& url) override
    {
        m_log.record(QStringLiteral("uploadFileURL:") + url.toString());
    }
    void draggingInProgress() override { m_log.record(QStringLiteral("draggingInProgress")); }
    void draggingBegin() override { m_log.record(QStringLiteral("draggingBegin")); }
    void draggingFinished() override { m_log.record(QStringLiteral("draggingFinished")); }
    void dropAccepted() override { m_log.record(QStringLiteral("dropAccepted")); }
    bool windowShouldClose() override
    {
        m_log.record(QStringLiteral("windowShouldClose"));
        return mayClose;
    }
    bool mayClose = true;
    std::optional<QString> deviceAddress;
    bool fileUploadEnabled = false;

private:
    EventLog& m_log;
};

// Browses nothing.
class NullServiceBrowser final : public ServiceBrowser {
public:
    void browse(const QString&, const QString&) override {}
    void resolve(const NetService&, std::chrono::milliseconds) override {}
};

// A network with a few displays on it: each instance is found, then resolves, from the event
// loop as a real browser reports. Nothing is sent anywhere.
class ListedServiceBrowser final : public ServiceBrowser {
public:
    explicit ListedServiceBrowser(QStringList instanceNames) : m_names(std::move(instanceNames)) {}

    void browse(const QString& type, const QString& domain) override
    {
        for (const QString& name : m_names)
            QTimer::singleShot(0, &m_context, [this, service = NetService{name, type, domain}] {
                emit found(service);
            });
    }
    void resolve(const NetService& service, std::chrono::milliseconds) override
    {
        QTimer::singleShot(0, &m_context, [this, service] { emit resolved(service); });
    }

private:
    QStringList m_names;
    // Ends the pending reports with the browser.
    QObject m_context;
};

// The dashboard's collaborators as doubles on one shared log, with the alerts in it too
// ("alert:<message>"). Keep it alive longer than anything made from services(); the pointers
// name the doubles made last. Build the dashboard with makeDashboard(services()), so it is
// connected as the app's is.
struct AppDoubles {
    EventLog log;
    RecordingAlertPresenter alerts;
    RecordingTouchbackRequester* requester = nullptr;
    RecordingTouchReceiver* receiver = nullptr;
    RecordingHeartbeat* heartbeat = nullptr;
    RecordingFileIntake* fileIntake = nullptr;

    AppDoubles()
    {
        alerts.onPresent = [this](const Alert& alert) {
            log.record(QStringLiteral("alert:") + alert.message);
        };
        AlertPresenter::install(&alerts);
    }
    ~AppDoubles() { AlertPresenter::install(nullptr); }
    AppDoubles(const AppDoubles&) = delete;
    AppDoubles& operator=(const AppDoubles&) = delete;

    AppServices services()
    {
        AppServices s;
        s.makeTouchbackRequester = [this] {
            auto r = std::make_unique<RecordingTouchbackRequester>(log);
            requester = r.get();
            return r;
        };
        s.makeTouchReceiver = [this] {
            auto r = std::make_unique<RecordingTouchReceiver>(log);
            receiver = r.get();
            return r;
        };
        s.makeHeartbeat = [this] {
            auto h = std::make_unique<RecordingHeartbeat>(log);
            heartbeat = h.get();
            return h;
        };
        s.makeFileIntake = [this](DragDropView*, QLabel*) {
            auto f = std::make_unique<RecordingFileIntake>(log);
            fileIntake = f.get();
            return f;
        };
        s.makeServiceBrowser = [] {
            return std::make_unique<NullServiceBrowser>();
        };
        return s;
    }
};

#pragma once

#include "discovery/DeviceListPanel.h"
#include "discovery/ServiceBrowser.h"

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <chrono>

// Collects the lines written to the discovery system log ("pellora.discovery") while it lives.
// Every message still goes on to the handler installed before it (make it after QTest has
// installed its own, in init() or initTestCase()).
class DiscoveryLog {
public:
    DiscoveryLog()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&DiscoveryLog::handle);
    }
    ~DiscoveryLog()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    DiscoveryLog(const DiscoveryLog&) = delete;
    DiscoveryLog& operator=(const DiscoveryLog&) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool contains(const QString& line) const { return lines().contains(line); }
    // The lines `matches` holds for, counted over one copy of the log.
    template <typename Predicate> qint64 count(Predicate matches) const
    {
        const QStringList all = lines();
        return std::count_if(all.cbegin(), all.cend(), matches);
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static DiscoveryLog*& current()
    {
        static DiscoveryLog* log = nullptr;
        return log;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        DiscoveryLog* log = current();
        if (log && context.category && qstrcmp(context.category, "pellora.discovery") == 0) {
            QMutexLocker lock(&log->m_mutex);
            log->m_lines.append(message);
        }
        if (log && log->m_previous)
            log->m_previous(type, context, message);
    }

    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

// A ServiceBrowser that the test drives: it records what it is asked and reports what the test
// tells it to, each report on its own (outside a batch) unless the test frames a batch.
class ScriptedServiceBrowser : public ServiceBrowser {
public:
    struct Search {
        QString type;
        QString domain;
    };
    struct Resolution {
        NetService service;
        std::chrono::milliseconds timeout;
    };

    QList<Search> searches;
    QList<Resolution> resolutions;

    void browse(const QString& type, const QString& domain) override
    {
        searches.append({type, domain});
    }
    void resolve(const NetService& service, std::chrono::milliseconds timeout) override
    {
        resolutions.append({service, timeout});
    }

    static NetService service(const QString& name)
    {
        return {name, QStringLiteral("_airplay._tcp"), QStringLiteral("local")};
    }
    NetService find(const QString& name)
    {
        const NetService s = service(name);
        emit found(s);
        return s;
    }
    void resolve(const QString& name) { emit resolved(service(name)); }
    void remove(const QString& name) { emit removed(service(name)); }
    // Found and then resolved, as a device that answers.
    void announce(const QString& name)
    {
        find(name);
        resolve(name);
    }
    void setAvailable(bool available) { emit availabilityChanged(available); }
    void beginBatch() { emit batchBegun(); }
    void endBatch() { emit batchEnded(); }
};

// Records what the device list says to the dashboard.
class PanelRecorder {
public:
    QList<QStringList> picks; // address, identifier, name
    int disconnects = 0;

    void listenTo(DeviceListPanel& panel)
    {
        picks.clear();
        disconnects = 0;
        QObject::connect(&panel, &DeviceListPanel::devicePicked, &panel,
                         [this](const QString& ip, const QString& hex, const QString& name) {
                             picks.append({ip, hex, name});
                         });
        QObject::connect(&panel, &DeviceListPanel::deviceDisconnected, &panel,
                         [this] { ++disconnects; });
    }
};

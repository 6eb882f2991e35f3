#pragma once

#include "touchback/MouseEventSink.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

class QScreen;

// The desktop's monitors as Qt sees them, in device pixels. GUI thread only.
DesktopMonitor desktopMonitor(const QScreen& screen);
QList<DesktopMonitor> desktopMonitors();
std::optional<DesktopMonitor> primaryDesktopMonitor();

// The monitor touches land on, handed from the GUI thread to the touch path, which may run on
// a thread of its own. Absent while the desktop has no monitor.
class TouchTarget {
public:
    std::optional<DesktopMonitor> current() const { return currentWithGeneration().first; }
    // The monitor and the generation it belongs to, read together.
    std::pair<std::optional<DesktopMonitor>, quint64> currentWithGeneration() const
    {
        std::lock_guard lock(m_mutex);
        return {m_monitor, m_generation.load(std::memory_order_relaxed)};
    }
    // Changes with every set(): a reader that holds the monitor of this generation holds the
    // current one, and need not take the lock (the touch path asks before every touch).
    quint64 generation() const { return m_generation.load(std::memory_order_acquire); }
    void set(std::optional<DesktopMonitor> monitor)
    {
        std::lock_guard lock(m_mutex);
        m_monitor = std::move(monitor);
        m_generation.fetch_add(1, std::memory_order_release);
    }

private:
    mutable std::mutex m_mutex;
    std::optional<DesktopMonitor> m_monitor;
    std::atomic<quint64> m_generation{0};
};

// The size a MouseSimulate scales touches to: the target monitor's, in device pixels. Before
// each event it also tells the sink when the target has changed, on the thread that posts.
std::function<std::optional<QSizeF>()> targetMonitorSize(std::shared_ptr<const TouchTarget> target,
                                                         std::shared_ptr<MouseEventSink> sink);

// Where touches go among `monitors`: the chosen one while it is there, else the primary. Absent
// when there is no monitor at all.
std::optional<DesktopMonitor> touchTargetAmong(const QList<DesktopMonitor>& monitors,
                                               const std::optional<DesktopMonitor>& primary,
                                               const std::optional<QString>& chosen);

// The user's "Touch screen": one monitor by name, or the primary monitor, held for the run and
// never stored. Follows the desktop: when the chosen monitor goes away, touches go to the
// primary again (one log line), and a new primary is followed at once.
class TouchScreenChoice : public QObject {
    Q_OBJECT
public:
    explicit TouchScreenChoice(QObject* parent = nullptr);
    ~TouchScreenChoice() override;

    std::shared_ptr<const TouchTarget> target() const { return m_target; }
    QList<DesktopMonitor> monitors() const { return desktopMonitors(); }
    // Absent: the primary monitor.
    std::optional<QString> chosenName() const { return m_chosen; }
    void choose(std::optional<QString> monitorName);

signals:
    // The list of monitors or the choice changed.
    void changed();

private:
    void update();
    void watch(QScreen* screen);

    std::shared_ptr<TouchTarget> m_target = std::make_shared<TouchTarget>();
    std::optional<QString> m_chosen;
};

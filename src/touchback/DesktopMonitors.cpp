#include "touchback/DesktopMonitors.h"

#include "base/Diagnostics.h"

#include <QGuiApplication>
#include <QScreen>

DesktopMonitor desktopMonitor(const QScreen& screen)
{
    // Qt keeps a screen's origin in device pixels and scales only the size within it.
    const QRect logical = screen.geometry();
    const double ratio = screen.devicePixelRatio();
    return DesktopMonitor{
        screen.name(), QRect(logical.topLeft(), (QSizeF(logical.size()) * ratio).toSize()), ratio};
}

QList<DesktopMonitor> desktopMonitors()
{
    QList<DesktopMonitor> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors.append(desktopMonitor(*screen));
    return monitors;
}

std::optional<DesktopMonitor> primaryDesktopMonitor()
{
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return desktopMonitor(*primary);
    return std::nullopt;
}

std::function<std::optional<QSizeF>()> targetMonitorSize(std::shared_ptr<const TouchTarget> target,
                                                         std::shared_ptr<MouseEventSink> sink)
{
    // Called on the posting thread only, so the size it last worked out is its own to keep.
    return [target = std::move(target), sink = std::move(sink), known = std::optional<quint64>(),
            size = std::optional<QSizeF>()]() mutable {
        if (known == target->generation())
            return size;
        const auto [monitor, generation] = target->currentWithGeneration();
        known = generation;
        size.reset();
        if (!monitor || monitor->geometry.isEmpty())
            return size;
        if (sink && sink->targetMonitor() != *monitor)
            sink->setTargetMonitor(*monitor);
        size = QSizeF(monitor->geometry.size());
        return size;
    };
}

TouchScreenChoice::TouchScreenChoice(QObject* parent) : QObject(parent)
{
    auto* app = qGuiApp;
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        update();
    });
    // Queued: Qt still lists a screen while it announces its removal.
    connect(app, &QGuiApplication::screenRemoved, this, &TouchScreenChoice::update,
            Qt::QueuedConnection);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &TouchScreenChoice::update);
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    update();
}

TouchScreenChoice::~TouchScreenChoice() = default;

void TouchScreenChoice::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &TouchScreenChoice::update);
}

void TouchScreenChoice::choose(std::optional<QString> monitorName)
{
    m_chosen = std::move(monitorName);
    update();
}

std::optional<DesktopMonitor> touchTargetAmong(const QList<DesktopMonitor>& monitors,
                                               const std::optional<DesktopMonitor>& primary,
                                               const std::optional<QString>& chosen)
{
    if (chosen)
        for (const DesktopMonitor& monitor : monitors)
            if (monitor.name == *chosen)
                return monitor;
    return primary;
}

void TouchScreenChoice::update()
{
    const std::optional<DesktopMonitor> primary = primaryDesktopMonitor();
    const std::optional<DesktopMonitor> target =
        touchTargetAmong(desktopMonitors(), primary, m_chosen);
    if (m_chosen && (!target || target->name != *m_chosen)) {
        // The choice is given up rather than kept for a monitor that may never return: the panel
        // then shows where touches really go.
        qCInfo(lcTouchback).noquote()
            << QStringLiteral(
                   "The touch screen %1 is gone; touches go to the primary monitor %2 now")
                   .arg(*m_chosen, primary ? primary->name : QStringLiteral("(none)"));
        m_chosen.reset();
    }
    m_target->set(target);
    emit changed();
}

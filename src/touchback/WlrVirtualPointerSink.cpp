#include "touchback/WlrVirtualPointerSink.h"

#include "base/Diagnostics.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <linux/input-event-codes.h>
#include <mutex>
#include <time.h>
#include <utility>
#include <wayland-client.h>

namespace {
uint32_t nowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}
} // namespace

struct WlrListeners {
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t version)
    {
        auto* sink = static_cast<WlrVirtualPointerSink*>(data);
        const QByteArrayView which(interface);
        if (which == zwlr_virtual_pointer_manager_v1_interface.name) {
            sink->m_managerVersion = std::min(version, 2u);
            sink->m_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface,
                                 sink->m_managerVersion));
        } else if (which == zxdg_output_manager_v1_interface.name && version >= 2) {
            sink->m_xdgOutputManager = static_cast<zxdg_output_manager_v1*>(
                wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 2));
            for (const auto& output : sink->m_outputs)
                watchName(*output);
        } else if (which == wl_output_interface.name) {
            sink->addOutput(name, version);
        }
    }
    static void globalRemove(void* data, wl_registry*, uint32_t name)
    {
        static_cast<WlrVirtualPointerSink*>(data)->removeGlobal(name);
    }
    static constexpr wl_registry_listener registry{global, globalRemove};

    static void watchName(WlrVirtualPointerSink::Output& output)
    {
        if (output.xdgOutput || !output.sink->m_xdgOutputManager)
            return;
        output.xdgOutput =
            zxdg_output_manager_v1_get_xdg_output(output.sink->m_xdgOutputManager, output.output);
        zxdg_output_v1_add_listener(output.xdgOutput, &xdgOutput, &output);
    }
    static void logicalPosition(void*, zxdg_output_v1*, int32_t, int32_t) {}
    static void logicalSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
    static void done(void*, zxdg_output_v1*) {}
    static void name(void* data, zxdg_output_v1*, const char* name)
    {
        static_cast<WlrVirtualPointerSink::Output*>(data)->name = QString::fromUtf8(name);
    }
    static void description(void*, zxdg_output_v1*, const char*) {}
    static constexpr zxdg_output_v1_listener xdgOutput{logicalPosition, logicalSize, done, name,
                                                       description};
};

std::unique_ptr<WlrVirtualPointerSink> WlrVirtualPointerSink::open(QString* whyNot)
{
    const auto fail = [whyNot](const char* reason) {
        if (whyNot)
            *whyNot = QString::fromUtf8(reason);
        return nullptr;
    };
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return fail("no Wayland display (WAYLAND_DISPLAY is unset or cannot be reached)");
    std::unique_ptr<WlrVirtualPointerSink> sink(new WlrVirtualPointerSink(display));
    if (!sink->bindGlobals())
        return fail("the Wayland compositor offers no virtual pointer "
                    "(zwlr_virtual_pointer_manager_v1)");
    return sink;
}

WlrVirtualPointerSink::WlrVirtualPointerSink(wl_display* display) : m_display(display) {}

bool WlrVirtualPointerSink::bindGlobals()
{
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &WlrListeners::registry, this);
    // The first round trip lists the globals, the second brings the outputs' names.
    if (wl_display_roundtrip(m_display) < 0 || !m_manager)
        return false;
    wl_display_roundtrip(m_display);

    m_notifier =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readEvents(); });
    return true;
}

WlrVirtualPointerSink::~WlrVirtualPointerSink()
{
    m_notifier.reset();
    dropPointer();
    for (const auto& output : m_outputs) {
        if (output->xdgOutput)
            zxdg_output_v1_destroy(output->xdgOutput);
        wl_output_destroy(output->output);
    }
    if (m_xdgOutputManager)
        zxdg_output_manager_v1_destroy(m_xdgOutputManager);
    if (m_manager)
        zwlr_virtual_pointer_manager_v1_destroy(m_manager);
    if (m_registry)
        wl_registry_destroy(m_registry);
    wl_display_flush(m_display);
    wl_display_disconnect(m_display);
}

void WlrVirtualPointerSink::addOutput(uint32_t globalName, uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->sink = this;
    output->globalName = globalName;
    output->output = static_cast<wl_output*>(
        wl_registry_bind(m_registry, globalName, &wl_output_interface, std::min(version, 3u)));
    WlrListeners::watchName(*output);
    m_outputs.push_back(std::move(output));
}

void WlrVirtualPointerSink::removeGlobal(uint32_t globalName)
{
    const auto gone = std::find_if(m_outputs.begin(), m_outputs.end(),
                                   [&](const auto& o) { return o->globalName == globalName; });
    if (gone == m_outputs.end())
        return;
    // Its pointer would keep moving over an output that no longer exists.
    if ((*gone)->name == m_pointerOutput)
        dropPointer();
    if ((*gone)->xdgOutput)
        zxdg_output_v1_destroy((*gone)->xdgOutput);
    wl_output_destroy((*gone)->output);
    m_outputs.erase(gone);
}

void WlrVirtualPointerSink::setTargetMonitor(const DesktopMonitor& monitor)
{
    const std::lock_guard lock(m_mutex);
    MouseEventSink::setTargetMonitor(monitor);
    m_reportedNoOutput = false;
    if (monitor.name == m_pointerOutput && m_pointer)
        return;
    // The new pointer comes before the old one goes, and both before the next touch: a seat
    // whose only pointer is ours would otherwise lose and regain its pointer, and clients that
    // bind it again in between miss the first press.
    zwlr_virtual_pointer_v1* old = std::exchange(m_pointer, nullptr);
    m_pointerOutput.clear();
    pointer();
    if (old)
        zwlr_virtual_pointer_v1_destroy(old);
    flush();
}

void WlrVirtualPointerSink::touchWanted()
{
    const std::lock_guard lock(m_mutex);
    if (!targetMonitor().name.isEmpty() && pointer())
        flush();
}

void WlrVirtualPointerSink::dropPointer()
{
    if (m_pointer)
        zwlr_virtual_pointer_v1_destroy(m_pointer);
    m_pointer = nullptr;
    m_pointerOutput.clear();
}

zwlr_virtual_pointer_v1* WlrVirtualPointerSink::pointer()
{
    if (m_pointer)
        return m_pointer;
    const QString& wanted = targetMonitor().name;
    const auto output = std::find_if(m_outputs.begin(), m_outputs.end(),
                                     [&](const auto& o) { return o->name == wanted; });
    if (output == m_outputs.end() || m_managerVersion < 2) {
        if (!m_reportedNoOutput)
            qCInfo(lcTouchback).noquote()
                << QStringLiteral("The compositor has no output named %1; touch events are dropped")
                       .arg(wanted);
        m_reportedNoOutput = true;
        return nullptr;
    }
    m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(
        m_manager, nullptr, (*output)->output);
    m_pointerOutput = wanted;
    return m_pointer;
}

void WlrVirtualPointerSink::post(const MouseEvent& event)
{
    const std::lock_guard lock(m_mutex);
    if (m_lost)
        return;
    const QSize extent = targetMonitor().geometry.size();
    const std::optional<QPoint> pixel = monitorPixel(event, extent);
    if (!pixel || !m_clicks.admits(event))
        return;
    zwlr_virtual_pointer_v1* pointer = this->pointer();
    if (!pointer)
        return;
    const uint32_t time = nowMilliseconds();
    zwlr_virtual_pointer_v1_motion_absolute(pointer, time, uint32_t(pixel->x()),
                                            uint32_t(pixel->y()), uint32_t(extent.width()),
                                            uint32_t(extent.height()));
    zwlr_virtual_pointer_v1_frame(pointer);
    if (event.type != MouseEventType::LeftMouseDragged) {
        zwlr_virtual_pointer_v1_button(pointer, time, BTN_LEFT,
                                       event.type == MouseEventType::LeftMouseDown
                                           ? WL_POINTER_BUTTON_STATE_PRESSED
                                           : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
    }
    m_clicks.posted(event);
    flush();
}

bool WlrVirtualPointerSink::flush()
{
    if (wl_display_flush(m_display) >= 0 || errno == EAGAIN)
        return true;
    connectionLost();
    return false;
}

void WlrVirtualPointerSink::readEvents()
{
    const std::lock_guard lock(m_mutex);
    if (!m_lost && wl_display_dispatch(m_display) >= 0)
        return;
    connectionLost();
    // A lost connection stays readable; the notifier belongs to this thread.
    m_notifier->setEnabled(false);
}

void WlrVirtualPointerSink::connectionLost()
{
    if (m_lost)
        return;
    m_lost = true;
    qCInfo(lcTouchback).noquote()
        << "The connection to the Wayland compositor was lost; touch events are dropped";
    reportReach(TouchReach::no(QCoreApplication::translate(
        "TouchReach", "Touch cannot reach the desktop: the connection to the Wayland compositor "
                      "was lost. Quit Pellora Companion and start it again.")));
}

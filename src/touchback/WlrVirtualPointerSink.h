#pragma once

#include "touchback/MouseEventSink.h"
#include "touchback/PointerPosting.h"

#include <QString>
#include <memory>
#include <mutex>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_output;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
class QSocketNotifier;

// Posts mouse events to a wlroots compositor (sway and others) through its virtual-pointer
// protocol, on a Wayland connection of its own. Each virtual pointer is tied to the target
// monitor's output, so absolute motion spans exactly that monitor: a position is sent as its
// pixel over the monitor's extent. Outputs are matched to monitors by name (xdg-output).
//
// The connection's events are read on the thread that made it, which must run an event loop;
// what they change (outputs, the pointer) is shared with the thread that posts, under a lock.
class WlrVirtualPointerSink final : public MouseEventSink {
public:
    // Returns nullptr, with the reason, when there is no Wayland display or the compositor
    // offers no virtual pointers.
    static std::unique_ptr<WlrVirtualPointerSink> open(QString* whyNot = nullptr);
    ~WlrVirtualPointerSink() override;

    void post(const MouseEvent& event) override;
    void setTargetMonitor(const DesktopMonitor& monitor) override;
    // Makes the pointer now, so the seat has it before the first touch.
    void touchWanted() override;

    struct Output {
        WlrVirtualPointerSink* sink;
        uint32_t globalName;
        wl_output* output;
        zxdg_output_v1* xdgOutput = nullptr;
        QString name;
    };

private:
    explicit WlrVirtualPointerSink(wl_display* display);
    bool bindGlobals();
    void addOutput(uint32_t globalName, uint32_t version);
    void removeGlobal(uint32_t globalName);
    void dropPointer();
    zwlr_virtual_pointer_v1* pointer();
    void readEvents();
    bool flush();
    void connectionLost();

    // Held by every entry point: the event handlers run inside readEvents.
    std::mutex m_mutex;
    wl_display* m_display;
    wl_registry* m_registry = nullptr;
    zwlr_virtual_pointer_manager_v1* m_manager = nullptr;
    uint32_t m_managerVersion = 0;
    zxdg_output_manager_v1* m_xdgOutputManager = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
    QString m_pointerOutput;
    bool m_lost = false;
    bool m_reportedNoOutput = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    DoubleClickFolding m_clicks;

    friend struct WlrListeners;
};

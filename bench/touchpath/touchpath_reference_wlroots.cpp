// The reference touch path on a wlroots compositor: the least a program can do to turn a touch
// datagram into pointer events there. recvfrom, read the first event's word and position, one
// virtual pointer on the first output: absolute motion, button, frame, flush. No event loop, no
// checks beyond the sender.
#include "ReferenceTouchSocket.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <cmath>
#include <cstdio>
#include <linux/input-event-codes.h>
#include <wayland-client.h>

namespace {
zwlr_virtual_pointer_manager_v1* g_manager = nullptr;
wl_output* g_output = nullptr;
int g_width = 0, g_height = 0;

void mode(void*, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        g_width = width;
        g_height = height;
    }
}
void geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
              const char*, int32_t)
{
}
void done(void*, wl_output*) {}
void scale(void*, wl_output*, int32_t) {}
void name(void*, wl_output*, const char*) {}
const wl_output_listener outputListener{geometry, mode, done, scale, name, name};

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 2));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && !g_output) {
        g_output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
        wl_output_add_listener(g_output, &outputListener, nullptr);
    }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};
} // namespace

int main(int argc, char** argv)
{
    const ReferenceOptions options = referenceOptions(argc, argv);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "reference: no Wayland display\n");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, nullptr);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (!g_manager || !g_output || g_width <= 0) {
        std::fprintf(stderr, "reference: no virtual pointer or output\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(g_manager, nullptr,
                                                                           g_output);
    wl_display_roundtrip(display);

    const int fd = openReferenceTouchSocket("reference", options.port);
    if (fd < 0)
        return 1;
    for (;;) {
        const ReferenceTouch touch = nextReferenceTouch(fd);
        const double px = std::floor(touch.x / 32767.0 * g_width);
        const double py = std::floor(g_height * (touch.y / 32767.0));
        zwlr_virtual_pointer_v1_motion_absolute(pointer, 0, uint32_t(px), uint32_t(py),
                                                uint32_t(g_width), uint32_t(g_height));
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, 0, options.rightButton ? BTN_RIGHT : BTN_LEFT,
                                       touch.down ? WL_POINTER_BUTTON_STATE_PRESSED
                                                  : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        wl_display_flush(display);
    }
}

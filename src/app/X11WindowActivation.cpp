#include "app/X11WindowActivation.h"

#include "base/Diagnostics.h"

#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The server's time now: a property change on a window of our own comes back stamped with it.
xcb_timestamp_t serverTime(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_window_t probe = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, probe, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const bool found = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
        if (found)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (found)
            break;
    }
    xcb_destroy_window(c, probe);
    return time;
}
} // namespace

void X11WindowActivation::bringToFront(QWidget* window)
{
    QtWindowActivation::bringToFront(window);

    // A connection of our own: its events (the stamped property change) are ours to wait for,
    // and the requests name the window by its id, whichever client sends them.
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        qCWarning(lcApp) << "Cannot reach the X server to bring the window to the front";
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const auto target = xcb_window_t(window->winId());
    const xcb_atom_t activeWindow = atom(c, "_NET_ACTIVE_WINDOW");
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // The focus can move on between our request and the server's answer (the user's other app,
    // or the toolkit's own late request): a few tries, each stamped afresh.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const xcb_timestamp_t now = serverTime(c, root);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = target;
        message.type = activeWindow;
        message.data.data32[0] = 2; // source: a pager, acting for the user
        message.data.data32[1] = now;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_configure_window(c, target, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, target, now);
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const bool focused = focus && focus->focus == target;
        std::free(focus);
        if (focused)
            break;
        qCDebug(lcApp) << "The focus went elsewhere; asking again";
        usleep(50 * 1000);
    }
    xcb_disconnect(c);
}

#include "app/X11KeyboardState.h"

#include "base/Diagnostics.h"

#include <QGuiApplication>
#include <cstdlib>
// The header names a field `explicit`, a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

void ignorePointerButtonsInKeyboardState()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return;
    // Only the pointer-buttons detail of state events changes; Qt's other selections stay.
    xcb_xkb_select_events_details_t details{};
    details.affectState = XCB_XKB_STATE_PART_POINTER_BUTTONS;
    details.stateDetails = 0;
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_xkb_select_events_aux_checked(
               c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &details));
    if (error)
        qCInfo(lcApp) << "The X server refused to narrow the keyboard state events; every click "
                         "will wake the window";
    std::free(error);
}

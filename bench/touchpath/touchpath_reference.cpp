// The reference touch path: the least a program can do to turn a touch datagram into pointer
// events. recvfrom, read the first event's word and position, XTestFakeMotionEvent +
// XTestFakeButtonEvent, XFlush. No event loop, no checks beyond the sender.
#include "ReferenceTouchSocket.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    const ReferenceOptions options = referenceOptions(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "reference: no X display\n");
        return 1;
    }
    const double width = DisplayWidth(display, DefaultScreen(display));
    const double height = DisplayHeight(display, DefaultScreen(display));

    const int fd = openReferenceTouchSocket("reference", options.port);
    if (fd < 0)
        return 1;
    for (;;) {
        const ReferenceTouch touch = nextReferenceTouch(fd);
        const double px = std::floor(touch.x / 32767.0 * width);
        const double py = std::floor(height * (touch.y / 32767.0));
        XTestFakeMotionEvent(display, -1, int(px), int(py), CurrentTime);
        XTestFakeButtonEvent(display, options.rightButton ? Button3 : Button1, touch.down,
                             CurrentTime);
        XFlush(display);
    }
}

// The reference touch path: the least a program can do to turn a touch datagram into pointer
// events. recvfrom, read the first event's word and position, XTestFakeMotionEvent +
// XTestFakeButtonEvent, XFlush. No event loop, no checks beyond the sender.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <arpa/inet.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "reference: no X display\n");
        return 1;
    }
    const double width = DisplayWidth(display, DefaultScreen(display));
    const double height = DisplayHeight(display, DefaultScreen(display));

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(41863);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("reference: bind");
        return 1;
    }
    in_addr device{};
    inet_pton(AF_INET, "127.0.0.2", &device);
    std::fprintf(stderr, "Socket Ready\n");

    char buffer[2048];
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer - 1, 0,
                                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (n < 0 || sender.sin_addr.s_addr != device.s_addr)
            continue;
        buffer[n] = '\0';
        char* x = std::strchr(buffer, ',');
        char* y = x ? std::strchr(x + 1, ',') : nullptr;
        if (!y)
            continue;
        const double px = std::floor(std::strtod(x + 1, nullptr) / 32767.0 * width);
        const double py = std::floor(height * (std::strtod(y + 1, nullptr) / 32767.0));
        XTestFakeMotionEvent(display, -1, int(px), int(py), CurrentTime);
        XTestFakeButtonEvent(display, 1, std::strncmp(buffer, "DOWN", 4) == 0, CurrentTime);
        XFlush(display);
    }
}

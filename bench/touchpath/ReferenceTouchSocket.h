#pragma once
// The receive side every reference program shares: a blocking UDP socket on the touch port that
// takes datagrams from the bench's device address only, and the first event's word and position
// read with no more checks than the bench's own senders need. Header-only and inline, so each
// reference stays one small program with nothing between recvfrom and its backend's calls.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

// Alone, a reference takes the app's port and presses the left button. `--beside-app` runs it at
// the same instants as the app, on the same pointer: on the next port, pressing the right
// button, so the bench tells the two apart by the button and keeps them out of each other's
// button state.
struct ReferenceOptions {
    unsigned short port = 41863;
    bool rightButton = false;
};

inline ReferenceOptions referenceOptions(int argc, char** argv)
{
    ReferenceOptions options;
    if (argc > 1 && std::strcmp(argv[1], "--beside-app") == 0)
        options = {41864, true};
    return options;
}

struct ReferenceTouch {
    bool down = false; // the word is DOWN
    bool move = false; // the word is MOVE
    double x = 0;      // on the device's 0 to 32767 scale
    double y = 0;
};

// The bound socket on `port`, with "Socket Ready" on standard error for the bench; -1 after a
// message.
inline int openReferenceTouchSocket(const char* who, unsigned short port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "%s: bind: %s\n", who, std::strerror(errno));
        return -1;
    }
    std::fprintf(stderr, "Socket Ready\n");
    return fd;
}

// Blocks until the next datagram from the device that reads as "WORD,x,y...".
inline ReferenceTouch nextReferenceTouch(int fd)
{
    static const in_addr device = [] {
        in_addr a{};
        inet_pton(AF_INET, "127.0.0.2", &a);
        return a;
    }();
    char buffer[2048];
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t n = recvfrom(fd, buffer, sizeof buffer - 1, 0,
                                   reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (n < 0 || sender.sin_addr.s_addr != device.s_addr)
            continue;
        buffer[n] = '\0';
        const char* x = std::strchr(buffer, ',');
        const char* y = x ? std::strchr(x + 1, ',') : nullptr;
        if (!y)
            continue;
        return {std::strncmp(buffer, "DOWN", 4) == 0, std::strncmp(buffer, "MOVE", 4) == 0,
                std::strtod(x + 1, nullptr), std::strtod(y + 1, nullptr)};
    }
}

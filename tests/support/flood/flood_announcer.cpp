// Announces many services at once through the avahi-daemon of the side it runs on, for the flood
// rows of the discovery tests: "<prefix><i>|<8 hex digits>" for i = 0..count-1, the hex being
// `first` + i. Prints "added <n>" each time the daemon has taken a group of them (n: the names
// so far) and "established" once it has announced every one, then stays until SIGTERM or
// SIGINT (which withdraws them all).
//
//   pellora-test-flood-announcer COUNT PREFIX FIRST_HEX [PORT]

#include <algorithm>
#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// avahi-daemon takes at most 32 entries per entry group by default.
constexpr int kPerGroup = 32;

AvahiSimplePoll* g_poll = nullptr;
int g_established = 0;
int g_groups = 0;

void onSignal(int)
{
    avahi_simple_poll_quit(g_poll); // async-signal-safe: it only writes to a pipe
}

void onGroup(AvahiEntryGroup*, AvahiEntryGroupState state, void*)
{
    if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
        if (++g_established == g_groups) {
            std::printf("established\n");
            std::fflush(stdout);
        }
    } else if (state == AVAHI_ENTRY_GROUP_COLLISION || state == AVAHI_ENTRY_GROUP_FAILURE) {
        std::fprintf(stderr, "flood-announcer: a group failed\n");
        avahi_simple_poll_quit(g_poll);
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s COUNT PREFIX FIRST_HEX [PORT]\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const std::string prefix = argv[2];
    const unsigned long first = std::strtoul(argv[3], nullptr, 16);
    const int port = argc > 4 ? std::atoi(argv[4]) : 7000;

    g_poll = avahi_simple_poll_new();
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    int error = 0;
    AvahiClient* client = avahi_client_new(avahi_simple_poll_get(g_poll), AvahiClientFlags(0),
                                           nullptr, nullptr, &error);
    if (!client) {
        std::fprintf(stderr, "flood-announcer: %s\n", avahi_strerror(error));
        return 1;
    }
    // A daemon busy announcing thousands of services may answer a call too late for D-Bus
    // (its reply limit is 25 s). The call has most likely been done all the same, so the flood
    // goes on; any other error ends it.
    const auto lateReply = [client] {
        const int error = avahi_client_errno(client);
        return error == AVAHI_ERR_DBUS_ERROR || error == AVAHI_ERR_TIMEOUT;
    };
    std::vector<AvahiEntryGroup*> groups;
    for (int i = 0; i < count; i += kPerGroup) {
        AvahiEntryGroup* group = nullptr;
        // A group whose creation timed out was not handed to us: ask again.
        for (int attempt = 0; !group && attempt < 3; ++attempt) {
            group = avahi_entry_group_new(client, onGroup, nullptr);
            if (!group) {
                std::fprintf(stderr, "flood-announcer: new group: %s\n",
                             avahi_strerror(avahi_client_errno(client)));
                if (!lateReply())
                    return 1;
            }
        }
        if (!group)
            return 1;
        for (int j = i; j < count && j < i + kPerGroup; ++j) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%d|%08lX", prefix.c_str(), j, first + j);
            if (avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                              AvahiPublishFlags(0), name, "_airplay._tcp", nullptr,
                                              nullptr, uint16_t(port), nullptr) < 0) {
                std::fprintf(stderr, "flood-announcer: %s: %s\n", name,
                             avahi_strerror(avahi_client_errno(client)));
                if (!lateReply())
                    return 1;
            }
        }
        if (avahi_entry_group_commit(group) < 0) {
            std::fprintf(stderr, "flood-announcer: commit: %s\n",
                         avahi_strerror(avahi_client_errno(client)));
            if (!lateReply())
                return 1;
        }
        groups.push_back(group);
        std::printf("added %d\n", std::min(count, i + kPerGroup));
        std::fflush(stdout);
    }
    g_groups = int(groups.size());
    avahi_simple_poll_loop(g_poll);
    avahi_client_free(client); // withdraws every group
    avahi_simple_poll_free(g_poll);
    return 0;
}

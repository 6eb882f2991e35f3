#pragma once

#include "control/CurlHttpClient.h"
#include "control/PingServer.h"

#include <QCoreApplication>
#include <memory>

// The real HTTP client for tests that send to loopback devices: one per test program, made at
// first use and never destroyed, and shut down at quit as the program's own is.
inline CurlHttpClient& testHttpClient()
{
    static CurlHttpClient* client = [] {
        auto* c = new CurlHttpClient;
        c->shutdownAtQuit();
        return c;
    }();
    return *client;
}

// The real ping client, as the program makes one per heartbeat: through testHttpClient() and
// the real local address.
inline std::unique_ptr<PingRequester> makeTestPingServer()
{
    return std::make_unique<PingServer>(ControlEnvironment{{}, &testHttpClient()});
}

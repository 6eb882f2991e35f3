#pragma once

#include <functional>

class QObject;

// Hands work to the thread that `context` lives in, through that thread's event loop, from any
// thread. Work posted from one thread to one context runs in the order it was posted; work for
// a context that is deleted first never runs.
void postTo(QObject* context, std::function<void()> work);
// The same, waiting until the work has run (never call it from the context's own thread).
void runOn(QObject* context, std::function<void()> work);
// postTo() the application object.
void postToMainThread(std::function<void()> work);

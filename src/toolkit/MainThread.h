#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <functional>

// Posts work to the main thread's event loop, asynchronously, from any thread.
inline void postToMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

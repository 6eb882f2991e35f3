#include "base/MainThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

// The work waits in a queue of ours, behind a std::mutex, and the event that Qt carries to the
// other thread is a plain queued call of Mailbox::drain() that carries nothing. Handing the work
// over inside the event (a functor slot object) rests on Qt's internal locks alone, which a
// ThreadSanitizer build cannot see (Qt is not built with it): every posted capture then looked
// like a race between the thread that made it and the thread that ran it.
namespace {

struct Waiter {
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
};

struct Item {
    QPointer<QObject> context;
    std::function<void()> work;
    std::shared_ptr<Waiter> waiter;
};

// One per thread that receives work, living in that thread.
class Mailbox final : public QObject {
    Q_OBJECT
public:
    void post(Item item)
    {
        {
            std::lock_guard lock(m_mutex);
            m_items.push_back(std::move(item));
        }
        // One event per item, each taking the oldest, so the items keep their order.
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

    Q_INVOKABLE void drain()
    {
        Item item;
        {
            std::lock_guard lock(m_mutex);
            if (m_items.empty())
                return;
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        if (item.context)
            item.work();
        item.work = nullptr;
        if (item.waiter) {
            std::lock_guard lock(item.waiter->mutex);
            item.waiter->done = true;
            item.waiter->ran.notify_all();
        }
    }

private:
    std::mutex m_mutex;
    std::deque<Item> m_items;
};

// Never destroyed: a thread may still post while the program exits.
struct Mailboxes {
    std::mutex mutex;
    std::map<QThread*, Mailbox*> byThread;
};
Mailboxes& mailboxes()
{
    static auto* all = new Mailboxes;
    return *all;
}

Mailbox* mailboxFor(QThread* thread)
{
    std::lock_guard lock(mailboxes().mutex);
    Mailbox*& mailbox = mailboxes().byThread[thread];
    if (!mailbox) {
        mailbox = new Mailbox;
        mailbox->moveToThread(thread);
        // The mailbox ends with its thread (the main thread's lives on): deferred deletes still
        // run as a thread finishes.
        QObject::connect(
            thread, &QThread::finished, mailbox,
            [thread] {
                std::lock_guard lock(mailboxes().mutex);
                if (auto it = mailboxes().byThread.find(thread); it != mailboxes().byThread.end()) {
                    it->second->deleteLater();
                    mailboxes().byThread.erase(it);
                }
            },
            Qt::DirectConnection);
    }
    return mailbox;
}

void hand(QObject* context, std::function<void()> work, std::shared_ptr<Waiter> waiter)
{
    if (!context)
        return;
    mailboxFor(context->thread())->post(Item{context, std::move(work), std::move(waiter)});
}

} // namespace

void postTo(QObject* context, std::function<void()> work)
{
    hand(context, std::move(work), nullptr);
}

void runOn(QObject* context, std::function<void()> work)
{
    if (!context)
        return;
    auto waiter = std::make_shared<Waiter>();
    hand(context, std::move(work), waiter);
    std::unique_lock lock(waiter->mutex);
    waiter->ran.wait(lock, [&] { return waiter->done; });
}

void postToMainThread(std::function<void()> work)
{
    postTo(QCoreApplication::instance(), std::move(work));
}

#include "MainThread.moc"

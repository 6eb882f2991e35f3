#include "netcheck/BackgroundCheck.h"

#include "base/MainThread.h"

BackgroundCheck::~BackgroundCheck()
{
    for (auto& job : m_jobs)
        job->thread.join();
}

void BackgroundCheck::run(QObject* context, std::function<std::function<void()>()> work)
{
    m_jobs.remove_if([](const std::unique_ptr<Job>& job) {
        if (!job->done.load(std::memory_order_acquire))
            return false;
        job->thread.join();
        return true;
    });
    auto job = std::make_unique<Job>();
    Job* raw = job.get();
    raw->thread = std::thread([raw, context, work = std::move(work)] {
        postTo(context, work());
        raw->done.store(true, std::memory_order_release);
    });
    m_jobs.push_back(std::move(job));
}

#include "discovery/AvahiServiceBrowser.h"

#include "discovery/AvahiBrowseEngine.h"

AvahiServiceBrowser::AvahiServiceBrowser()
{
    // The delegate is looked up at each report, so it may be set or changed at any time.
    AvahiBrowseEngine::Reports reports;
    reports.found = [this](const NetService& service) {
        if (ServiceBrowserDelegate* d = delegate())
            d->netServiceBrowserDidFindService(service, false);
    };
    reports.removed = [this](const NetService& service) {
        if (ServiceBrowserDelegate* d = delegate())
            d->netServiceBrowserDidRemoveService(service, false);
    };
    reports.resolved = [this](const NetService& service) {
        if (ServiceBrowserDelegate* d = delegate())
            d->netServiceDidResolveAddress(service);
    };
    reports.availabilityChanged = [this](bool available) {
        if (ServiceBrowserDelegate* d = delegate())
            d->netServiceBrowserAvailabilityChanged(available);
    };
    m_engine = AvahiBrowseEngine::create(std::move(reports));
    m_engine->setBatchHandlers([this] { setDeliveringBatch(true); },
                               [this] {
                                   setDeliveringBatch(false);
                                   if (ServiceBrowserDelegate* d = delegate())
                                       d->netServiceBrowserDidDeliverBatch();
                               });
}

AvahiServiceBrowser::~AvahiServiceBrowser() = default;

void AvahiServiceBrowser::searchForServicesOfType(const QString& type, const QString& domain)
{
    m_engine->browse(type, domain);
}

void AvahiServiceBrowser::resolveWithTimeout(const NetService& service,
                                             std::chrono::milliseconds timeout)
{
    m_engine->resolve(service, timeout);
}

void AvahiServiceBrowser::setRetryInterval(std::chrono::milliseconds interval)
{
    m_engine->setRetryInterval(interval);
}

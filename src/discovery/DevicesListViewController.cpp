#include "DevicesListViewController.h"

DevicesListViewController::DevicesListViewController(std::unique_ptr<ServiceBrowser> browser,
                                                     QWidget* parent)
    : QWidget(parent), m_browser(std::move(browser))
{
}

DevicesListViewController::~DevicesListViewController() = default;

#pragma once

#include "DevicesListViewControllerDelegate.h"
#include "ServiceBrowser.h"

#include <QPointer>
#include <QWidget>
#include <memory>

// The device list panel: runs discovery and reports the user's pick and disconnect.
class DevicesListViewController : public QWidget {
    Q_OBJECT
public:
    explicit DevicesListViewController(std::unique_ptr<ServiceBrowser> browser,
                                       QWidget* parent = nullptr);
    ~DevicesListViewController() override;

    void setDelegate(DevicesListViewControllerDelegate* delegate) { m_delegate = delegate; }
    DevicesListViewControllerDelegate* delegate() const { return m_delegate; }

private:
    std::unique_ptr<ServiceBrowser> m_browser;
    DevicesListViewControllerDelegate* m_delegate = nullptr;
};

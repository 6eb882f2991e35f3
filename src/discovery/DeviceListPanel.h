#pragma once

#include "discovery/DeviceCatalogue.h"
#include "discovery/DeviceTable.h"
#include "discovery/ServiceBrowser.h"

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class AddByAddressView;
class ConnectionCheckView;
class DeviceRow;
class LayerView;
class QLabel;
class QPushButton;

namespace Ui {
class DeviceListPanel;
}

// The device list panel. It runs discovery from its making for the rest of the run (the
// dashboard makes it once and keeps it), lists the devices found sorted by name as the user's
// language sorts, and reports the user's pick, disconnect and "Forget this display" as signals.
class DeviceListPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kResolveTimeout{20};
    static constexpr int kRowHeight = 60;
    static constexpr int kDisconnectButtonShown = 48;

    explicit DeviceListPanel(std::unique_ptr<ServiceBrowser> browser, QWidget* parent = nullptr);
    ~DeviceListPanel() override;

    static constexpr int kMinimumVisibleRows = 6;

    // The listed devices as the table shows them (parallel: position i of each is row i).
    const QList<NetService>& services() const { return m_services; }
    const QStringList& pelloraDeviceNames() const { return m_names; }
    const QStringList& pelloraDeviceIPs() const { return m_ips; }
    const QStringList& pelloraDeviceHex() const { return m_hex; }
    // Whether the device at `ip` was added by address.
    bool isAddedByAddress(const QString& ip) const;

    // The pick.
    qint64 selectedRow() const { return m_selectedRow; }
    qint64 selectedColumn() const { return m_selectedColumn; }
    std::optional<QString> selectedPelloraDeviceIP() const { return m_selectedPelloraDeviceIP; }

    // Outlets.
    DeviceTable* devicesTableView() const;
    LayerView* listHeaderView() const;
    QLabel* headerMainLabel() const;
    QLabel* headerSubLabel() const;
    QPushButton* disconnectButton() const;
    QPushButton* forgetButton() const { return m_forget; }
    // Says "No displays found yet" while the list is empty.
    QWidget* emptyListView() const { return m_emptyView; }
    // The disconnect button's height: 0 hides it, 48 shows it.
    int disconnectButtonHeightConstraint() const { return m_disconnectButtonHeight; }

    // "Add by address…" under the list.
    AddByAddressView* addByAddressView() const { return m_addByAddress; }
    // Lists a device by its dotted address for the rest of the run; returns why it was not
    // listed, or nothing.
    std::optional<QString> addDeviceByAddress(const QString& dottedAddress);

    // "Check connection" under the list; its checkRequested() goes to whoever runs the checks.
    ConnectionCheckView* connectionCheckView() const { return m_connectionCheck; }

    // Which addresses are this computer's own, never listed as a device's (default: read from
    // the interfaces at every check).
    void setOwnAddresses(std::function<QList<quint32>()> ownAddresses)
    {
        m_catalogue.setOwnAddresses(std::move(ownAddresses));
    }

    // The device the app remembers (its identifier), which "Forget this display" offers to
    // forget while it is listed; nothing hides the button.
    void setRememberedDevice(const std::optional<QString>& hex);
    // Picks the listed device with identifier `hex` as a click on its row does; false when it
    // is not listed.
    bool pickDevice(const QString& hex);

    // The displayed cell of a row, or nullptr.
    DeviceRow* cellAtRow(int row) const;

    // Actions: a click in the table, and the disconnect button.
    void deviceClicked();
    void disconnectDevice();

    // The browser discovery runs on (nullptr: none), for a test to report through.
    ServiceBrowser* serviceBrowser() const { return m_browser.get(); }

    // The sub-header while discovery works, and while it cannot.
    static QString availableSubHeaderText();
    static QString unavailableSubHeaderText();

signals:
    // The user picked the device at `ip` (its identifier and name as listed).
    void devicePicked(const QString& ip, const QString& hex, const QString& name);
    // The user pressed "Disconnect".
    void deviceDisconnected();
    // The user pressed "Forget this display".
    void forgetRequested();
    // Rows came or went.
    void devicesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUI();
    void startDiscovery();
    void serviceFound(const NetService& service);
    void serviceRemoved(const NetService& service);
    void serviceResolved(const NetService& service);
    void availabilityChanged(bool available);
    void batchEnded();
    void setDisconnectButtonHeight(int height);
    void setConnectionImage(int row, const QString& imageName);
    void reloadKeepingPick();
    void pickRow(int row, int column);
    void followRemembered();
    void clearStaleHint();
    void fillRow(int row);
    void listsChanged();

    std::unique_ptr<Ui::DeviceListPanel> m_ui;
    std::unique_ptr<ServiceBrowser> m_browser;

    QList<NetService> m_services;
    DeviceCatalogue m_catalogue;
    // The catalogue's devices in the table's order.
    QStringList m_names;
    QStringList m_ips;
    QStringList m_hex;

    qint64 m_selectedRow = -1;
    qint64 m_selectedColumn = -1;
    std::optional<QString> m_selectedPelloraDeviceIP;
    int m_disconnectButtonHeight = 0;
    AddByAddressView* m_addByAddress = nullptr;
    ConnectionCheckView* m_connectionCheck = nullptr;
    QPushButton* m_forget = nullptr;
    QWidget* m_emptyView = nullptr;
    std::optional<QString> m_rememberedHex;
    // The address that the shown hint says is listed already.
    std::optional<QString> m_listedAlreadyHint;
    bool m_inBatch = false;
    bool m_reloadPending = false;
    // New rows a reload makes at most; the rest of a bigger batch come on the next turns.
    static constexpr qsizetype kRowsAddedPerTurn = 200;
    bool m_moreRowsQueued = false;
};

#include "discovery/DeviceListPanel.h"

#include "base/Diagnostics.h"
#include "discovery/AddByAddressView.h"
#include "discovery/DeviceRow.h"
#include "toolkit/LayerView.h"
#include "toolkit/NamedFonts.h"
#include "ui_DeviceListPanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kCellIdentifier = QStringLiteral("deviceCellID");
const QString kConnectedChain = QStringLiteral("connectedChain");
const QString kRadioIcon = QStringLiteral("radioIcon");
} // namespace

DeviceListPanel::DeviceListPanel(std::unique_ptr<ServiceBrowser> browser, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::DeviceListPanel>()), m_browser(std::move(browser))
{
    m_ui->setupUi(this);
    viewDidLoad();
}

DeviceListPanel::~DeviceListPanel()
{
    if (m_browser)
        m_browser->setDelegate(nullptr);
}

DeviceTable* DeviceListPanel::devicesTableView() const
{
    return m_ui->devicesTableView;
}
LayerView* DeviceListPanel::listHeaderView() const
{
    return m_ui->listHeaderView;
}
QLabel* DeviceListPanel::headerMainLabel() const
{
    return m_ui->headerMainLabel;
}
QLabel* DeviceListPanel::headerSubLabel() const
{
    return m_ui->headerSubLabel;
}
QPushButton* DeviceListPanel::disconnectButton() const
{
    return m_ui->disconnectButton;
}

QString DeviceListPanel::availableSubHeaderText()
{
    return tr("Select a device to pair with");
}

QString DeviceListPanel::unavailableSubHeaderText()
{
    return tr("Network discovery is unavailable: avahi-daemon must be running. Start it with: "
              "sudo systemctl enable --now avahi-daemon");
}

void DeviceListPanel::viewDidLoad()
{
    setWindowTitle(QStringLiteral("Homepage"));
    m_selectedColumn = -1;
    m_selectedRow = -1;

    DeviceTable* table = m_ui->devicesTableView;
    table->setDataSource(this);
    connect(table, &DeviceTable::action, this, &DeviceListPanel::deviceClicked);
    table->setUniformRowHeight(kRowHeight);
    // Cells for "deviceCellID" come from the form "DeviceRow" (compiled into the cell
    // class).
    table->registerCellForm(kCellIdentifier, [] { return new DeviceRow; });
    table->reloadData();
    // Rows are marked only by their connection image; NoSelection is set by the table itself.

    connect(m_ui->disconnectButton, &QPushButton::clicked, this,
            &DeviceListPanel::disconnectDevice);
    // Opening the panel puts the keyboard in the list, where the arrows and Return pick.
    setFocusProxy(table);

    m_addByAddress = new AddByAddressView(this);
    m_ui->panelLayout->insertWidget(m_ui->panelLayout->indexOf(m_ui->disconnectButton),
                                    m_addByAddress);
    connect(m_addByAddress, &AddByAddressView::addressEntered, this, [this](const QString& text) {
        if (const auto problem = addDeviceByAddress(text))
            m_addByAddress->showProblem(*problem);
        else
            m_addByAddress->close();
    });

    setupUI();
    startDiscovery();
}

void DeviceListPanel::setupUI()
{
    m_ui->listHeaderView->setBackgroundColor(Qt::white);

    QPushButton* button = m_ui->disconnectButton;
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor::fromRgbF(0.8f, 0.4509804f, 0.3019608f, 1.0f));
    // Dark text: white on this orange reads at 3.4:1 only.
    palette.setColor(QPalette::ButtonText, QColor(0x1A, 0x1A, 0x1A));
    button->setPalette(palette);
    button->setFlat(true);
    button->setAutoFillBackground(true);
    button->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 16));
    setDisconnectButtonHeight(0);

    m_ui->headerMainLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-ExtraLight"), 20));
    m_ui->headerSubLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 12));
}

void DeviceListPanel::startDiscovery()
{
    if (!m_browser) {
        netServiceBrowserAvailabilityChanged(false);
        return;
    }
    m_browser->setDelegate(this);
    m_browser->searchForServicesOfType(QStringLiteral("_airplay._tcp"), QStringLiteral("local."));
}

void DeviceListPanel::setDisconnectButtonHeight(int height)
{
    m_disconnectButtonHeight = height;
    m_ui->disconnectButton->setFixedHeight(height);
    // Collapsed, it must not be reachable by keyboard or assistive tools either.
    m_ui->disconnectButton->setVisible(height > 0);
}

DeviceRow* DeviceListPanel::cellAtRow(int row) const
{
    return qobject_cast<DeviceRow*>(m_ui->devicesTableView->viewAtColumn(0, row));
}

void DeviceListPanel::setConnectionImage(int column, int row, const QString& imageName)
{
    if (auto* cell = qobject_cast<DeviceRow*>(m_ui->devicesTableView->viewAtColumn(column, row)))
        cell->setConnectionImage(imageName);
}

int DeviceListPanel::numberOfRowsInTableView(DeviceTable*)
{
    return int(pelloraDeviceIPs().size());
}

QWidget* DeviceListPanel::tableViewViewForTableColumnRow(DeviceTable* tableView, int, int row)
{
    auto* cell = qobject_cast<DeviceRow*>(tableView->makeViewWithIdentifier(kCellIdentifier, row));
    if (!cell)
        return nullptr;
    cell->deviceNameLabel()->setText(pelloraDeviceNames().at(row));
    cell->deviceIPLabel()->setText(pelloraDeviceHex().at(row));
    return cell;
}

void DeviceListPanel::deviceClicked()
{
    const DeviceTable* table = m_ui->devicesTableView;
    const int clicked = table->clickedRow();
    if (m_selectedRow == clicked)
        return;
    // A click beside the rows picks nothing and leaves the pick as it is.
    if (clicked < 0 || clicked >= pelloraDeviceIPs().size())
        return;

    if (m_selectedRow != -1)
        setConnectionImage(0, int(m_selectedRow), kRadioIcon);
    m_selectedRow = clicked;
    m_selectedColumn = table->clickedColumn();
    m_selectedPelloraDeviceIP = pelloraDeviceIPs().at(clicked);
    qCInfo(lcDiscovery).noquote() << *m_selectedPelloraDeviceIP;
    setConnectionImage(int(m_selectedColumn), int(m_selectedRow), kConnectedChain);
    emit devicePicked(*m_selectedPelloraDeviceIP, pelloraDeviceHex().at(clicked),
                      pelloraDeviceNames().at(clicked));
    setDisconnectButtonHeight(kDisconnectButtonShown);
}

void DeviceListPanel::disconnectDevice()
{
    m_selectedPelloraDeviceIP.reset();
    setDisconnectButtonHeight(0);
    setConnectionImage(0, int(m_selectedRow), kRadioIcon);
    m_selectedColumn = -1;
    m_selectedRow = -1;
    emit deviceDisconnected();
}

std::optional<QString> DeviceListPanel::addDeviceByAddress(const QString& dottedAddress)
{
    const auto problem = m_catalogue.addDeviceByAddress(dottedAddress);
    if (!problem)
        reloadKeepingPick();
    return problem;
}

// Rows come and go above and below the picked device: the pick and its mark stay with the
// device (its address), not with a row number. While it is not listed, no row is marked; if
// it comes back, its row is marked again.
void DeviceListPanel::reloadKeepingPick()
{
    if (m_selectedPelloraDeviceIP)
        m_selectedRow = pelloraDeviceIPs().indexOf(*m_selectedPelloraDeviceIP);
    // The table's rows are the lists' first rows (a removed row leaves the table at once, with
    // its cell), so only rows added since are read; thousands of rows stay cheap.
    DeviceTable* table = m_ui->devicesTableView;
    const int first = table->rowCount();
    table->reloadRowsFrom(first);
    for (int row = first; row < table->rowCount(); ++row) {
        const QString& mark = row == m_selectedRow ? kConnectedChain : kRadioIcon;
        if (DeviceRow* cell = cellAtRow(row); cell && cell->connectionImage() != mark)
            cell->setConnectionImage(mark);
    }
}

// A burst of reports (a hundred panels, or a flood of names) reloads the table once per batch,
// not once per report.
void DeviceListPanel::listsChanged()
{
    if (m_browser && m_browser->isDeliveringBatch())
        m_reloadPending = true;
    else
        reloadKeepingPick();
}

void DeviceListPanel::netServiceBrowserDidDeliverBatch()
{
    if (!m_reloadPending)
        return;
    m_reloadPending = false;
    reloadKeepingPick();
}

void DeviceListPanel::netServiceBrowserDidFindService(const NetService& service, bool)
{
    m_services.append(service);
    m_browser->resolveWithTimeout(service, kResolveTimeout);
}

void DeviceListPanel::netServiceBrowserDidRemoveService(const NetService& service, bool)
{
    m_services.removeAll(service);
    const qsizetype row = m_catalogue.rowAddedBy(service.name);
    if (m_catalogue.serviceWasRemoved(service.name)) {
        if (row >= 0 && row < m_ui->devicesTableView->rowCount())
            m_ui->devicesTableView->removeRow(int(row));
        listsChanged();
    }
}

void DeviceListPanel::netServiceDidResolveAddress(const NetService& service)
{
    if (m_catalogue.serviceDidResolve(service.name))
        listsChanged();
}

void DeviceListPanel::netServiceBrowserAvailabilityChanged(bool available)
{
    m_ui->headerSubLabel->setText(available ? availableSubHeaderText()
                                            : unavailableSubHeaderText());
}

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
const QString kConnectedChain = QStringLiteral("connectedChain");
const QString kRadioIcon = QStringLiteral("radioIcon");
} // namespace

DeviceListPanel::DeviceListPanel(std::unique_ptr<ServiceBrowser> browser, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::DeviceListPanel>()), m_browser(std::move(browser))
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Homepage"));

    DeviceTable* table = m_ui->devicesTableView;
    connect(table, &DeviceTable::action, this, &DeviceListPanel::deviceClicked);
    table->setUniformRowHeight(kRowHeight);
    table->setRowFactory([] { return new DeviceRow; });
    // Rows are marked only by their connection image; NoSelection is set by the table itself.

    connect(m_ui->disconnectButton, &QPushButton::clicked, this,
            &DeviceListPanel::disconnectDevice);
    // Opening the panel puts the keyboard in the list, where the arrows and Return pick.
    setFocusProxy(table);
    // Screen readers say it with the list as it takes the focus.
    table->setAccessibleDescription(m_ui->headerSubLabel->text());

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

DeviceListPanel::~DeviceListPanel()
{
    // The lists go before the browser does: no report may reach them from here on.
    if (m_browser)
        m_browser->disconnect(this);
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
        availabilityChanged(false);
        return;
    }
    ServiceBrowser* browser = m_browser.get();
    connect(browser, &ServiceBrowser::found, this, &DeviceListPanel::serviceFound);
    connect(browser, &ServiceBrowser::removed, this, &DeviceListPanel::serviceRemoved);
    connect(browser, &ServiceBrowser::resolved, this, &DeviceListPanel::serviceResolved);
    connect(browser, &ServiceBrowser::availabilityChanged, this,
            &DeviceListPanel::availabilityChanged);
    connect(browser, &ServiceBrowser::batchBegun, this, [this] { m_inBatch = true; });
    connect(browser, &ServiceBrowser::batchEnded, this, &DeviceListPanel::batchEnded);
    browser->browse(QStringLiteral("_airplay._tcp"), QStringLiteral("local."));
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
    return qobject_cast<DeviceRow*>(m_ui->devicesTableView->rowWidget(row));
}

void DeviceListPanel::setConnectionImage(int row, const QString& imageName)
{
    if (DeviceRow* cell = cellAtRow(row))
        cell->setConnectionImage(imageName);
}

void DeviceListPanel::fillRow(int row)
{
    if (DeviceRow* cell = cellAtRow(row)) {
        cell->deviceNameLabel()->setText(pelloraDeviceNames().at(row));
        cell->deviceIPLabel()->setText(pelloraDeviceHex().at(row));
    }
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
        setConnectionImage(int(m_selectedRow), kRadioIcon);
    m_selectedRow = clicked;
    m_selectedColumn = table->clickedColumn();
    m_selectedPelloraDeviceIP = pelloraDeviceIPs().at(clicked);
    qCInfo(lcDiscovery).noquote() << *m_selectedPelloraDeviceIP;
    setConnectionImage(int(m_selectedRow), kConnectedChain);
    emit devicePicked(*m_selectedPelloraDeviceIP, pelloraDeviceHex().at(clicked),
                      pelloraDeviceNames().at(clicked));
    setDisconnectButtonHeight(kDisconnectButtonShown);
}

void DeviceListPanel::disconnectDevice()
{
    m_selectedPelloraDeviceIP.reset();
    setDisconnectButtonHeight(0);
    setConnectionImage(int(m_selectedRow), kRadioIcon);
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
    // its cell), so only rows added since are filled; thousands of rows stay cheap.
    DeviceTable* table = m_ui->devicesTableView;
    const int first = table->rowCount();
    table->setRows(int(pelloraDeviceIPs().size()));
    for (int row = first; row < table->rowCount(); ++row) {
        fillRow(row);
        const QString& mark = row == m_selectedRow ? kConnectedChain : kRadioIcon;
        if (DeviceRow* cell = cellAtRow(row); cell && cell->connectionImage() != mark)
            cell->setConnectionImage(mark);
    }
}

// A burst of reports (a hundred panels, or a flood of names) reloads the table once per batch,
// not once per report.
void DeviceListPanel::listsChanged()
{
    if (m_inBatch)
        m_reloadPending = true;
    else
        reloadKeepingPick();
}

void DeviceListPanel::batchEnded()
{
    m_inBatch = false;
    if (!m_reloadPending)
        return;
    m_reloadPending = false;
    reloadKeepingPick();
}

void DeviceListPanel::serviceFound(const NetService& service)
{
    m_services.append(service);
    m_browser->resolve(service, kResolveTimeout);
}

void DeviceListPanel::serviceRemoved(const NetService& service)
{
    m_services.removeAll(service);
    const qsizetype row = m_catalogue.rowAddedBy(service.name);
    if (m_catalogue.serviceWasRemoved(service.name)) {
        if (row >= 0 && row < m_ui->devicesTableView->rowCount())
            m_ui->devicesTableView->removeRow(int(row));
        listsChanged();
    }
}

void DeviceListPanel::serviceResolved(const NetService& service)
{
    if (m_catalogue.serviceDidResolve(service.name))
        listsChanged();
}

void DeviceListPanel::availabilityChanged(bool available)
{
    m_ui->headerSubLabel->setText(available ? availableSubHeaderText()
                                            : unavailableSubHeaderText());
}

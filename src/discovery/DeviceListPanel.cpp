#include "discovery/DeviceListPanel.h"

#include "base/Diagnostics.h"
#include "discovery/AddByAddressView.h"
#include "discovery/ConnectionCheckView.h"
#include "discovery/DeviceRow.h"
#include "toolkit/LayerView.h"
#include "toolkit/NamedFonts.h"
#include "ui_DeviceListPanel.h"

#include <QBoxLayout>
#include <QCollator>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {
const QString kConnectedChain = QStringLiteral("connectedChain");
const QString kRadioIcon = QStringLiteral("radioIcon");
} // namespace

DeviceListPanel::DeviceListPanel(std::unique_ptr<ServiceBrowser> browser, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::DeviceListPanel>()), m_browser(std::move(browser))
{
    m_ui->setupUi(this);
    setWindowTitle(tr("Homepage"));

    DeviceTable* table = m_ui->devicesTableView;
    connect(table, &DeviceTable::action, this, &DeviceListPanel::deviceClicked);
    table->setUniformRowHeight(kRowHeight);
    table->setRowFactory([] { return new DeviceRow; });
    table->setMinimumVisibleRows(kMinimumVisibleRows);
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
        if (const auto problem = addDeviceByAddress(text)) {
            m_addByAddress->showProblem(*problem);
            // This hint turns false when that display goes; the others stay true.
            if (m_ips.contains(text.trimmed()))
                m_listedAlreadyHint = text.trimmed();
        } else {
            m_addByAddress->close();
        }
    });
    m_connectionCheck = new ConnectionCheckView(this);
    m_ui->panelLayout->insertWidget(m_ui->panelLayout->indexOf(m_ui->disconnectButton),
                                    m_connectionCheck);
    connect(m_addByAddress, &AddByAddressView::problemCleared, this,
            [this] { m_listedAlreadyHint.reset(); });

    m_forget = new QPushButton(tr("Forget this display"), this);
    m_forget->setObjectName(QStringLiteral("forgetButton"));
    m_forget->setAccessibleName(m_forget->text());
    m_forget->setFlat(true);
    m_forget->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 12));
    m_forget->hide();
    m_ui->panelLayout->insertWidget(m_ui->panelLayout->indexOf(m_ui->disconnectButton), m_forget);
    connect(m_forget, &QPushButton::clicked, this, &DeviceListPanel::forgetRequested);

    // In the list's own box, so an empty list says why it is empty where the rows would be.
    m_emptyView = new QWidget(table->viewport());
    m_emptyView->setObjectName(QStringLiteral("emptyListView"));
    auto* emptyLayout = new QVBoxLayout(m_emptyView);
    emptyLayout->setContentsMargins(20, 12, 20, 12);
    emptyLayout->addStretch();
    auto* emptyTitle = new QLabel(tr("No displays found yet"), m_emptyView);
    emptyTitle->setObjectName(QStringLiteral("emptyListTitle"));
    auto* emptyHelp = new QLabel(tr("Displays on this network show up here as they turn on. Not "
                                    "yours? Use “Add by address…” below."),
                                 m_emptyView);
    emptyHelp->setObjectName(QStringLiteral("emptyListHelp"));
    for (QLabel* label : {emptyTitle, emptyHelp}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        emptyLayout->addWidget(label);
    }
    emptyTitle->setFont(NamedFonts::font(QStringLiteral("Poppins-Medium"), 14));
    emptyHelp->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 11));
    emptyLayout->addStretch();
    table->viewport()->installEventFilter(this);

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

bool DeviceListPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->devicesTableView->viewport() && event->type() == QEvent::Resize)
        m_emptyView->setGeometry(m_ui->devicesTableView->viewport()->rect());
    return QWidget::eventFilter(watched, event);
}

bool DeviceListPanel::isAddedByAddress(const QString& ip) const
{
    const qsizetype row = m_catalogue.pelloraDeviceIPs().indexOf(ip);
    return row >= 0 && m_catalogue.isAddedByAddress(row);
}

void DeviceListPanel::setRememberedDevice(const std::optional<QString>& hex)
{
    m_rememberedHex = hex;
    followRemembered();
}

// Offered while the remembered display is listed, so the button always names a row the user
// can see.
void DeviceListPanel::followRemembered()
{
    m_forget->setVisible(m_rememberedHex && m_hex.contains(*m_rememberedHex));
}

bool DeviceListPanel::pickDevice(const QString& hex)
{
    const qsizetype row = m_hex.indexOf(hex);
    if (row < 0)
        return false;
    pickRow(int(row), 0);
    return true;
}

void DeviceListPanel::clearStaleHint()
{
    if (m_listedAlreadyHint && !m_ips.contains(*m_listedAlreadyHint)) {
        m_listedAlreadyHint.reset();
        m_addByAddress->clearProblem();
    }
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
    pickRow(table->clickedRow(), table->clickedColumn());
}

void DeviceListPanel::pickRow(int clicked, int column)
{
    if (m_selectedRow == clicked)
        return;
    // A click beside the rows picks nothing and leaves the pick as it is.
    if (clicked < 0 || clicked >= pelloraDeviceIPs().size())
        return;

    if (m_selectedRow != -1)
        setConnectionImage(int(m_selectedRow), kRadioIcon);
    m_selectedRow = clicked;
    m_selectedColumn = column;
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
//
// The table keeps its rows sorted by name, so a device goes in where it belongs and one that
// leaves takes only its own row: the other rows keep their cells, and a list of thousands
// costs one pass over it per reload and a binary search per new device.
void DeviceListPanel::reloadKeepingPick()
{
    const QStringList& names = m_catalogue.pelloraDeviceNames();
    const QStringList& ips = m_catalogue.pelloraDeviceIPs();
    const QStringList& hex = m_catalogue.pelloraDeviceHex();
    DeviceTable* table = m_ui->devicesTableView;

    QHash<QString, qsizetype> catalogueRow;
    catalogueRow.reserve(ips.size());
    for (qsizetype i = 0; i < ips.size(); ++i)
        catalogueRow.insert(ips.at(i), i);
    // An address listed again under another identity is a row of its own.
    for (qsizetype row = m_ips.size() - 1; row >= 0; --row) {
        const auto it = catalogueRow.constFind(m_ips.at(row));
        if (it != catalogueRow.cend() && names.at(*it) == m_names.at(row) &&
            hex.at(*it) == m_hex.at(row))
            continue;
        m_names.removeAt(row);
        m_ips.removeAt(row);
        m_hex.removeAt(row);
        if (row < table->rowCount())
            table->removeRow(int(row));
    }

    // Numbers in names count as numbers ("Room 9" before "Room 10"); equal names keep one order.
    // The C locale (LANG unset, LANG=C) compares code points and ignores the numeric mode:
    // English rules stand in there.
    QLocale language;
    if (language.language() == QLocale::C)
        language = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(language);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto before = [&](const QString& name, const QString& id, qsizetype row) {
        const int order = collator.compare(name, m_names.at(row));
        return order != 0 ? order < 0 : id < m_hex.at(row);
    };
    const QSet<QString> shown(m_ips.cbegin(), m_ips.cend());
    QList<qsizetype> arrived;
    for (qsizetype i = 0; i < ips.size(); ++i)
        if (!shown.contains(ips.at(i)))
            arrived.append(i);
    // A flood's batch of thousands goes in a slice at a time, one per turn of the event loop:
    // each new row is a widget of its own, and making thousands at once would hold the window
    // up for a tenth of a second and more. The rows of a slice are still in name order among
    // the others; the rest follow on the next turns.
    if (arrived.size() > kRowsAddedPerTurn) {
        arrived.resize(kRowsAddedPerTurn);
        if (!m_moreRowsQueued) {
            m_moreRowsQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_moreRowsQueued = false;
                listsChanged();
            });
        }
    }

    // A few go in where they belong, each row keeping its cell. Many at once (a flood's
    // batch) are merged in and the rows refilled: inserting rows one by one into a long table
    // shifts every row's cell each time, and would hold the window up for a long while.
    constexpr qsizetype kInsertedOneByOne = 16;
    if (arrived.size() <= kInsertedOneByOne) {
        for (const qsizetype i : arrived) {
            qsizetype low = 0, high = m_names.size();
            while (low < high) {
                const qsizetype middle = (low + high) / 2;
                if (before(names.at(i), hex.at(i), middle))
                    high = middle;
                else
                    low = middle + 1;
            }
            m_names.insert(low, names.at(i));
            m_ips.insert(low, ips.at(i));
            m_hex.insert(low, hex.at(i));
            table->insertRowAt(int(low));
            fillRow(int(low));
        }
    } else {
        const auto order = [&](qsizetype a, qsizetype b) {
            const int byName = collator.compare(names.at(a), names.at(b));
            return byName != 0 ? byName < 0 : hex.at(a) < hex.at(b);
        };
        std::sort(arrived.begin(), arrived.end(), order);
        QStringList mergedNames, mergedIps, mergedHex;
        const qsizetype total = m_names.size() + arrived.size();
        mergedNames.reserve(total);
        mergedIps.reserve(total);
        mergedHex.reserve(total);
        qsizetype row = 0;
        for (const qsizetype i : arrived) {
            while (row < m_names.size() && !before(names.at(i), hex.at(i), row)) {
                mergedNames.append(m_names.at(row));
                mergedIps.append(m_ips.at(row));
                mergedHex.append(m_hex.at(row));
                ++row;
            }
            mergedNames.append(names.at(i));
            mergedIps.append(ips.at(i));
            mergedHex.append(hex.at(i));
        }
        mergedNames.append(m_names.mid(row));
        mergedIps.append(m_ips.mid(row));
        mergedHex.append(m_hex.mid(row));
        m_names = std::move(mergedNames);
        m_ips = std::move(mergedIps);
        m_hex = std::move(mergedHex);
        table->setRows(int(m_names.size()));
        for (int r = 0; r < table->rowCount(); ++r)
            fillRow(r); // labels given their own text again do nothing
    }

    m_selectedRow = m_selectedPelloraDeviceIP ? m_ips.indexOf(*m_selectedPelloraDeviceIP) : -1;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString& mark = row == m_selectedRow ? kConnectedChain : kRadioIcon;
        if (DeviceRow* cell = cellAtRow(row); cell && cell->connectionImage() != mark)
            cell->setConnectionImage(mark);
    }
    m_emptyView->setVisible(m_ips.isEmpty());
    followRemembered();
    clearStaleHint();
    emit devicesChanged();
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
    const qsizetype added = m_catalogue.rowAddedBy(service.name);
    const QString address = added >= 0 ? m_catalogue.pelloraDeviceIPs().at(added) : QString();
    if (!m_catalogue.serviceWasRemoved(service.name))
        return;
    // Its row leaves at once, also within a batch: no row may name a device that is gone.
    if (const qsizetype row = address.isEmpty() ? -1 : m_ips.indexOf(address); row >= 0) {
        m_names.removeAt(row);
        m_ips.removeAt(row);
        m_hex.removeAt(row);
        if (row < m_ui->devicesTableView->rowCount())
            m_ui->devicesTableView->removeRow(int(row));
    }
    listsChanged();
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

#include "DeviceTableCellView.h"

#include "NamedFonts.h"
#include "NamedImages.h"
#include "ui_DeviceTableCellView.h"

namespace {
const char* const kRadioIcon = "radioIcon";
const char* const kConnectedChain = "connectedChain";
} // namespace

DeviceTableCellView::DeviceTableCellView(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::DeviceTableCellView>())
{
    m_ui->setupUi(this);
    awakeFromNib();
}

DeviceTableCellView::~DeviceTableCellView() = default;

QLabel* DeviceTableCellView::conectedImageView() const
{
    return m_ui->conectedImageView;
}
QLabel* DeviceTableCellView::deviceNameLabel() const
{
    return m_ui->deviceNameLabel;
}
QLabel* DeviceTableCellView::deviceIPLabel() const
{
    return m_ui->deviceIPLabel;
}

void DeviceTableCellView::awakeFromNib()
{
    m_ui->deviceNameLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 16));
    m_ui->deviceIPLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-Medium"), 12));
    // Device names come from the network: never let them be read as markup.
    m_ui->deviceNameLabel->setTextFormat(Qt::PlainText);
    m_ui->deviceIPLabel->setTextFormat(Qt::PlainText);
    setConnectionImage(QString::fromLatin1(kRadioIcon));
}

void DeviceTableCellView::setConnectionImage(const QString& imageName)
{
    NamedImages::setImage(m_ui->conectedImageView, imageName);
    m_ui->conectedImageView->setAccessibleName(
        imageName == QLatin1String(kConnectedChain) ? tr("Connected") : tr("Not connected"));
}

QString DeviceTableCellView::connectionImage() const
{
    return NamedImages::imageOf(m_ui->conectedImageView);
}

QString DeviceTableCellView::accessibleCellName() const
{
    return m_ui->deviceNameLabel->text();
}

QString DeviceTableCellView::accessibleCellDescription() const
{
    return QStringLiteral("%1, %2").arg(m_ui->deviceIPLabel->text(),
                                        m_ui->conectedImageView->accessibleName().toLower());
}

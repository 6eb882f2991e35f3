#include "discovery/DeviceRow.h"

#include "toolkit/NamedFonts.h"
#include "toolkit/NamedImages.h"
#include "ui_DeviceRow.h"

namespace {
const char* const kRadioIcon = "radioIcon";
const char* const kConnectedChain = "connectedChain";
} // namespace

DeviceRow::DeviceRow(QWidget* parent) : QWidget(parent), m_ui(std::make_unique<Ui::DeviceRow>())
{
    m_ui->setupUi(this);
    awakeFromNib();
}

DeviceRow::~DeviceRow() = default;

QLabel* DeviceRow::conectedImageView() const
{
    return m_ui->conectedImageView;
}
ElidingLabel* DeviceRow::deviceNameLabel() const
{
    return m_ui->deviceNameLabel;
}
QLabel* DeviceRow::deviceIPLabel() const
{
    return m_ui->deviceIPLabel;
}

void DeviceRow::awakeFromNib()
{
    m_ui->deviceNameLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-Regular"), 16));
    m_ui->deviceIPLabel->setFont(NamedFonts::font(QStringLiteral("Poppins-Medium"), 12));
    // Device names come from the network: never let them be read as markup.
    m_ui->deviceNameLabel->setTextFormat(Qt::PlainText);
    m_ui->deviceIPLabel->setTextFormat(Qt::PlainText);
    // Qt aligns a label by its text's own direction: a Latin name would start at the left of a
    // right-to-left row. It starts where the row reads from.
    const Qt::Alignment start =
        Qt::AlignAbsolute | Qt::AlignVCenter |
        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    m_ui->deviceNameLabel->setAlignment(start);
    m_ui->deviceIPLabel->setAlignment(start);
    setConnectionImage(QString::fromLatin1(kRadioIcon));
}

void DeviceRow::setConnectionImage(const QString& imageName)
{
    NamedImages::setImage(m_ui->conectedImageView, imageName);
    m_ui->conectedImageView->setAccessibleName(
        imageName == QLatin1String(kConnectedChain) ? tr("Connected") : tr("Not connected"));
}

QString DeviceRow::connectionImage() const
{
    return NamedImages::imageOf(m_ui->conectedImageView);
}

QString DeviceRow::accessibleCellName() const
{
    return m_ui->deviceNameLabel->text();
}

QString DeviceRow::accessibleCellDescription() const
{
    //: A device row as a screen reader reads it: the identifier, then "connected" or not.
    const QString identity = tr("%1, %2").arg(m_ui->deviceIPLabel->text(),
                                              m_ui->conectedImageView->accessibleName().toLower());
    // A cut name: the description carries the whole of it, as the tool tip does for the eye.
    if (m_ui->deviceNameLabel->isElided())
        //: A cut device name in full, then the row as a screen reader reads it.
        return tr("%1, %2").arg(m_ui->deviceNameLabel->text(), identity);
    return identity;
}

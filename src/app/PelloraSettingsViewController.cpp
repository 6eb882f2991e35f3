#include "PelloraSettingsViewController.h"

#include "ui_PelloraSettingsViewController.h"

PelloraSettingsViewController::PelloraSettingsViewController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::PelloraSettingsViewController>())
{
    ui->setupUi(this);
    viewDidLoad();
}

PelloraSettingsViewController::~PelloraSettingsViewController() = default;

QComboBox* PelloraSettingsViewController::fpsButton() const
{
    return ui->fpsButton;
}

QComboBox* PelloraSettingsViewController::sessionPresentButton() const
{
    return ui->sessionPresentButton;
}

void PelloraSettingsViewController::initUI()
{
    ui->settingsView->setWantsLayer(true);
    ui->settingsView->setBackgroundColor(Qt::white);

    ui->fpsButton->clear();
    ui->fpsButton->addItems(
        {QStringLiteral("15"), QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("60")});

    ui->sessionPresentButton->clear();
    ui->sessionPresentButton->addItems({QStringLiteral("1080P"), QStringLiteral("720P")});
}

#include "app/SettingsPanel.h"

#include "touchback/DesktopMonitors.h"
#include "ui_SettingsPanel.h"

SettingsPanel::SettingsPanel(std::shared_ptr<TouchScreenChoice> touchScreens, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::SettingsPanel>()),
      m_touchScreens(std::move(touchScreens))
{
    ui->setupUi(this);
    populate();
}

void SettingsPanel::populate()
{
    initUI();
    ui->touchScreenLabel->setVisible(bool(m_touchScreens));
    ui->touchScreenButton->setVisible(bool(m_touchScreens));
    if (!m_touchScreens)
        return;
    listTouchScreens();
    connect(m_touchScreens.get(), &TouchScreenChoice::changed, this,
            &SettingsPanel::listTouchScreens);
    connect(ui->touchScreenButton, &QComboBox::activated, this, [this](int index) {
        m_touchScreens->choose(ui->touchScreenButton->itemData(index).toString());
    });
}

// Every monitor by name, the one touches land on selected: the chosen one, else the primary.
void SettingsPanel::listTouchScreens()
{
    const std::optional<DesktopMonitor> target = m_touchScreens->target()->current();
    const std::optional<DesktopMonitor> primary = primaryDesktopMonitor();
    QComboBox* button = ui->touchScreenButton;
    const QSignalBlocker quiet(button);
    button->clear();
    for (const DesktopMonitor& monitor : m_touchScreens->monitors()) {
        const bool isPrimary = primary && primary->name == monitor.name;
        button->addItem(
            isPrimary
                ? tr("%1 (primary)", "%1 is a monitor's name, such as HDMI-1").arg(monitor.name)
                : monitor.name,
            monitor.name);
        if (target && target->name == monitor.name)
            button->setCurrentIndex(button->count() - 1);
    }
}

SettingsPanel::~SettingsPanel() = default;

QComboBox* SettingsPanel::fpsButton() const
{
    return ui->fpsButton;
}

QComboBox* SettingsPanel::sessionPresentButton() const
{
    return ui->sessionPresentButton;
}

QComboBox* SettingsPanel::touchScreenButton() const
{
    return ui->touchScreenButton;
}

void SettingsPanel::initUI()
{
    ui->settingsView->setBackgroundColor(Qt::white);

    ui->fpsButton->clear();
    ui->fpsButton->addItems(
        {QStringLiteral("15"), QStringLiteral("25"), QStringLiteral("30"), QStringLiteral("60")});

    ui->sessionPresentButton->clear();
    ui->sessionPresentButton->addItems({QStringLiteral("1080P"), QStringLiteral("720P")});
}

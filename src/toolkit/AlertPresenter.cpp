#include "toolkit/AlertPresenter.h"

#include "toolkit/Accessibility.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QWindow>
#include <memory>

namespace {
AlertPresenter* g_installed = nullptr;

// The window the user works in: the active one, else the first ordinary visible window.
QWidget* userWindow()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() == Qt::Window)
            return w;
    }
    return nullptr;
}

qreal devicePixelRatioFor(const QWidget* parent)
{
    if (parent && parent->window()->windowHandle())
        return parent->window()->windowHandle()->devicePixelRatio();
    return qApp->devicePixelRatio();
}

void setIcon(QMessageBox& box, ModalAlertPresenter::Icon icon)
{
    box.setIconPixmap(
        ModalAlertPresenter::iconPixmap(icon, devicePixelRatioFor(box.parentWidget())));
}
} // namespace

QPixmap ModalAlertPresenter::iconPixmap(Icon icon, qreal devicePixelRatio)
{
    static const char* const names[] = {":/images/alertInformation.svg",
                                        ":/images/alertWarning.svg", ":/images/alertQuestion.svg"};
    const QIcon picture(QString::fromLatin1(names[int(icon)]));
    return picture.pixmap(QSize(kIconSize, kIconSize), devicePixelRatio);
}

AlertPresenter::~AlertPresenter()
{
    if (g_installed == this)
        g_installed = nullptr;
}

AlertPresenter& AlertPresenter::current()
{
    if (g_installed)
        return *g_installed;
    static ModalAlertPresenter fallback;
    return fallback;
}

void AlertPresenter::install(AlertPresenter* presenter)
{
    g_installed = presenter;
}

void AlertPresenter::show(const Alert& alert)
{
    ++m_openCount;
    emit alertOpened();
    present(alert);
    --m_openCount;
    emit alertClosed();
}

bool AlertPresenter::ask(const Question& question)
{
    ++m_openCount;
    emit alertOpened();
    const bool accepted = presentQuestion(question);
    --m_openCount;
    emit alertClosed();
    return accepted;
}

int ModalAlertPresenter::widthForTitle(const QString& title)
{
    // Title bars use a bold face, often larger than the text's; their buttons and the gaps
    // around the title take about as much again as a short title.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(qMax(font.pointSizeF(), 12.0) * 1.2);
    constexpr int kTitleBarButtons = 180;
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarButtons;
}

std::unique_ptr<QMessageBox> ModalAlertPresenter::makeBox(const Alert& alert, QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    const QIcon appIcon = QApplication::windowIcon();
    if (alert.style == Alert::Style::Informational && !appIcon.isNull())
        box->setIconPixmap(
            appIcon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatioFor(parent)));
    else
        setIcon(*box, alert.style == Alert::Style::Warning ? Icon::Warning : Icon::Information);
    box->setWindowTitle(QApplication::applicationName());
    box->setText(alert.message);
    box->setInformativeText(alert.informativeText);
    box->setTextFormat(Qt::PlainText);
    // setTextFormat() reaches the message only. The informative text carries file and device
    // names, and would otherwise render as markup, with its links opening on a click.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Ok);
    box->button(QMessageBox::Ok)->setIcon(QIcon());
    // The message reads as the alert's title, the informative text as its body.
    if (auto* message = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = message->font();
        bold.setWeight(QFont::DemiBold);
        message->setFont(bold);
    }
    // QMessageBox sizes itself to its texts and ignores a minimum width; a spacer across its
    // grid is the width it keeps.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(widthForTitle(box->windowTitle()), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box->setAccessibleName(alert.message);
    return box;
}

void ModalAlertPresenter::present(const Alert& alert)
{
    // Over the window the user works in, so it opens centred on it and blocks only the app.
    const Accessibility::FocusReturn focusBack;
    const std::unique_ptr<QMessageBox> box = makeBox(alert, userWindow());
    box->exec();
}

bool ModalAlertPresenter::presentQuestion(const Question& question)
{
    const Accessibility::FocusReturn focusBack;
    const std::unique_ptr<QMessageBox> box =
        makeBox(Alert{question.message, question.informativeText}, userWindow());
    setIcon(*box, Icon::Question);
    box->setStandardButtons(QMessageBox::NoButton);
    QPushButton* accept = box->addButton(question.acceptButton, QMessageBox::AcceptRole);
    QPushButton* reject = box->addButton(question.rejectButton, QMessageBox::RejectRole);
    // Return and Escape both keep things as they are; going on takes a deliberate choice.
    box->setDefaultButton(reject);
    box->setEscapeButton(reject);
    box->exec();
    return box->clickedButton() == accept;
}

#include "AlertPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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
} // namespace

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

void AlertPresenter::install(AlertPresenter* presenter) { g_installed = presenter; }

void AlertPresenter::show(const Alert& alert)
{
    ++m_openCount;
    emit alertOpened();
    present(alert);
    --m_openCount;
    emit alertClosed();
}

void ModalAlertPresenter::present(const Alert& alert)
{
    // Over the window the user works in, so it opens centred on it and blocks only the app.
    QMessageBox box(userWindow());
    const QIcon appIcon = QApplication::windowIcon();
    if (alert.style == Alert::Style::Informational && !appIcon.isNull())
        box.setIconPixmap(appIcon.pixmap(QSize(48, 48)));
    else
        box.setIcon(alert.style == Alert::Style::Warning ? QMessageBox::Warning
                                                         : QMessageBox::Information);
    box.setWindowTitle(QApplication::applicationName());
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setIcon(QIcon());
    // The message reads as the alert's title, the informative text as its body.
    if (auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = message->font();
        bold.setWeight(QFont::DemiBold);
        message->setFont(bold);
    }
    box.setAccessibleName(alert.message);
    box.exec();
}

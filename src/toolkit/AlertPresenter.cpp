#include "AlertPresenter.h"

#include <QLabel>
#include <QMessageBox>
#include <memory>

namespace {
AlertPresenter* g_installed = nullptr;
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
    QMessageBox box;
    box.setIcon(alert.style == Alert::Style::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    box.setTextFormat(Qt::PlainText);
    // setTextFormat() reaches the message only. The informative text carries file and device
    // names, and would otherwise render as markup, with its links opening on a click.
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.setAccessibleName(alert.message);
    box.exec();
}

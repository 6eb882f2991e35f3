#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QShortcut>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Pellora Companion"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Also while a popover has the keyboard: it closes with the window.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool contentAgrees = true;
    if (m_content) {
        QCloseEvent asked;
        QCoreApplication::sendEvent(m_content, &asked);
        contentAgrees = asked.isAccepted();
    }
    if (!contentAgrees || (m_quitGuard && !m_quitGuard())) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::setContent(QWidget* controller)
{
    if (controller == m_content)
        return;
    if (QWidget* old = m_content) {
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_content = controller;
    if (controller) {
        controller->setParent(this);
        layout()->addWidget(controller);
        controller->show();
        controller->setFocus();
    }
    emit contentChanged(controller);
}

MainWindow* MainWindow::of(const QWidget* view)
{
    return view ? qobject_cast<MainWindow*>(view->window()) : nullptr;
}

#include "MainWindow.h"

#include <QCloseEvent>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Pellora Companion"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MainWindow::setContentViewController(QWidget* controller)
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
    emit contentViewControllerChanged(controller);
}

MainWindow* MainWindow::of(const QWidget* view)
{
    return view ? qobject_cast<MainWindow*>(view->window()) : nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (auto* guard = dynamic_cast<WindowCloseGuard*>(m_content.data());
        guard && !guard->windowShouldClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

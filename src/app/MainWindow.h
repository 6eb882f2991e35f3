#pragma once

#include <QPointer>
#include <QWidget>

// The application's one window. Its content is one controller's view at a time: the splash,
// then the dashboard.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Puts `controller` into the window, which takes ownership. The controller shown before is
    // removed and deleted once control returns to the event loop, so it may call this itself.
    void setContentViewController(QWidget* controller);
    QWidget* contentViewController() const { return m_content; }

    // The window that shows `view`, if it is a MainWindow.
    static MainWindow* of(const QWidget* view);

signals:
    void contentViewControllerChanged(QWidget* controller);

private:
    QPointer<QWidget> m_content;
};

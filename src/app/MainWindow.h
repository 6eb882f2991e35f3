#pragma once

#include <QPointer>
#include <QWidget>

// What the window asks its content before it closes (and so before the app quits).
class WindowCloseGuard {
public:
    virtual ~WindowCloseGuard() = default;
    // False keeps the window open; may ask the user first.
    virtual bool windowShouldClose() = 0;
};

// The application's one window. Its content is one controller's view at a time: the splash,
// then the dashboard. Every way of closing it (the window manager, Ctrl+Q) goes through its
// close event, where the content may keep it open.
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

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_content;
};

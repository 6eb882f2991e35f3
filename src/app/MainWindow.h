#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// The application's one window. Its content is one controller's view at a time: the splash,
// then the dashboard. Closing it quits the app; so does Ctrl+Q, by closing it, so both go
// through closeEvent(): the content, which is handed the close event first and may ignore it as a
// window does, and the quit guard may keep it open.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Puts `controller` into the window, which takes ownership. The controller shown before is
    // removed and deleted once control returns to the event loop, so it may call this itself.
    void setContent(QWidget* controller);
    QWidget* content() const { return m_content; }

    // The window that shows `view`, if it is a MainWindow.
    static MainWindow* of(const QWidget* view);

    // Asked on every close (the window's close button, Ctrl+Q, close() from code) before the
    // window goes; answering false keeps the window open and the app running.
    using QuitGuard = std::function<bool()>;
    void setQuitGuard(QuitGuard guard) { m_quitGuard = std::move(guard); }

signals:
    void contentChanged(QWidget* controller);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> m_content;
    QuitGuard m_quitGuard;
};

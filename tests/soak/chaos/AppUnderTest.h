#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class Dashboard;
class MainWindow;
class QAbstractItemView;
class QPushButton;

namespace chaos {

// The app under test, made by the composition root as the app's main() makes it, and everything
// the soak reads from it or clicks in it. The only part of the soak that calls the app's own
// classes; the rest knows widgets by their object names and Qt's types.
class AppUnderTest {
public:
    AppUnderTest();
    ~AppUnderTest();

    // Builds it, shows the window at the top left and waits for the dashboard.
    bool start();
    void close();
    bool ready() const { return dashboardWidget() != nullptr; }

    template <typename T> T* control(const char* name) const
    {
        return dashboardWidget()->findChild<T*>(QLatin1String(name));
    }
    bool visible(const char* name) const;

    QAbstractButton* touchSwitch() const { return control<QAbstractButton>("hdmiTouchSwitch"); }
    bool casting() const;
    bool touchOn() const;
    std::optional<QString> selectedAddress() const;
    QString statusText() const;

    // The device list popover's content (made the first time it opens), and what it shows.
    QWidget* deviceList() const;
    QStringList listedDevices() const;
    QAbstractItemView* deviceTable() const;
    QPushButton* disconnectButton() const;
    // The settings popover's content.
    QWidget* settingsPanel() const;

    // The drop area, and the progress rows below it: each row's key, as the progress view tells
    // of it, and its Cancel button.
    QWidget* uploadArea() const;
    void onUploadRows(std::function<void(int key, const QString& fileName)> added,
                      std::function<void(int key)> removed);
    QPushButton* cancelButton(int key) const;

private:
    Dashboard* dashboard() const;
    QWidget* dashboardWidget() const;

    std::unique_ptr<MainWindow> m_window;
};

} // namespace chaos

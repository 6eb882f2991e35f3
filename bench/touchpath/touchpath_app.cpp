// The app's own touch path, as the shipped app runs it: the dashboard from the composition root
// in its window, paired with the "device" 127.0.0.2 and the touch switch turned on by a click, so
// datagrams go through the real touch path (its thread, receiver, MouseSimulate and the session's
// backend). The heartbeat is left out unless a device answers its pings.
//
//   touchpath_app              touch on, the GUI thread idle
//   touchpath_app --gui-load   touch on, and the GUI thread kept busy as a user would: popovers
//                              opened in a loop, the file dialog opened and closed, a 1 GiB
//                              upload, modal alerts
//   touchpath_app --device     touch on with the real heartbeat: a device answers at
//                              127.0.0.2:5000
//
// SIGUSR1 clicks the touch switch (off, once it is on), as the user would.
// "Socket Ready" goes to the log (standard error); the synthesizer's lines to standard output.
#include "app/AppServices.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/DisplayLoss.h"
#include "app/MainWindow.h"
#include "app/X11KeyboardState.h"
#include "base/Diagnostics.h"
#include "toolkit/AlertPresenter.h"
#include "toolkit/ToggleSwitch.h"
#include "upload/DragDropView.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class NoHeartbeat final : public Heartbeat {
public:
    void startServerPing() override {}
    void stopServerPing() override {}
    bool isRunning() const override { return false; }
    void setDeviceAddress(const std::optional<QString>&) override {}
};

// The device's upload server, reduced to reading the body and answering 200. It runs in a
// process of its own, as the device's would: a thread of the app's process reading 1 GiB at full
// speed would be the app's load, not the desktop's. Forked before any thread starts; it ends
// with the app.
void forkUploadServer()
{
    const pid_t pid = fork();
    if (pid != 0) {
        if (pid < 0)
            std::perror("touchpath_app: fork");
        return;
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        _exit(0);
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(5505);
    inet_pton(AF_INET, "127.0.0.2", &address.sin_addr);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0) {
        std::perror("touchpath_app: upload server");
        _exit(1);
    }
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::string head;
        char chunk[65536];
        long long remaining = -1;
        for (;;) {
            const ssize_t n = read(connection, chunk, sizeof chunk);
            if (n <= 0)
                break;
            if (remaining < 0) {
                head.append(chunk, size_t(n));
                const size_t end = head.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                const size_t length = head.find("Content-Length: ");
                remaining = length == std::string::npos ? 0
                                                        : std::stoll(head.substr(length + 16)) -
                                                              (long long)(head.size() - end - 4);
            } else {
                remaining -= n;
            }
            if (remaining <= 0)
                break;
        }
        const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: "
                             "close\r\n\r\nok";
        (void)!write(connection, reply, sizeof reply - 1);
        close(connection);
    }
}

// SIGUSR1 reaches the GUI thread through a pipe: a signal handler may only write().
int g_switchPipe[2] = {-1, -1};

void clickSwitchOnSignal(ToggleSwitch* touchSwitch)
{
    if (::pipe2(g_switchPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_switchPipe[0], QSocketNotifier::Read, touchSwitch);
    QObject::connect(notifier, &QSocketNotifier::activated, touchSwitch, [touchSwitch] {
        char c;
        while (::read(g_switchPipe[0], &c, 1) == 1)
            touchSwitch->click();
    });
    struct sigaction action{};
    action.sa_handler = [](int) {
        const int saved = errno;
        (void)!::write(g_switchPipe[1], "s", 1);
        errno = saved;
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

void closeModalSoon(int ms)
{
    QTimer::singleShot(ms, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
}

// Keeps the GUI thread busy as a user would, for as long as the process runs.
void startGuiLoad(Dashboard& dashboard, const QString& bigFile)
{
    auto* step = new QTimer(&dashboard);
    step->setInterval(40);
    QObject::connect(step, &QTimer::timeout, &dashboard, [&dashboard, bigFile, n = 0]() mutable {
        if (QApplication::activeModalWidget())
            return;
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        ++n;
        if (n == 25) {
            emit dashboard.fileUploadView()->fileDropped(QUrl::fromLocalFile(bigFile));
        } else if (n % 40 == 0) {
            // The file dialog, then a modal alert, each in its own nested event loop.
            closeModalSoon(400);
            if ((n / 40) % 2)
                emit dashboard.uploadFileRequested();
            else
                AlertPresenter::current().show(
                    {QStringLiteral("Upload failed"), QStringLiteral("A modal alert.")});
        } else if (n % 2) {
            dashboard.showDevicesList();
        } else {
            dashboard.settingsIconClicked();
        }
    });
    step->start();
}

} // namespace

int main(int argc, char** argv)
{
    const auto has = [&](const char* option) {
        return std::any_of(argv + 1, argv + argc,
                           [option](const char* a) { return std::strcmp(a, option) == 0; });
    };
    const bool load = has("--gui-load");
    const bool device = has("--device");
    if (load)
        forkUploadServer();
    QApplication app(argc, argv);
    installDiagnosticsMessageHandler();
    ignorePointerButtonsInKeyboardState();

    ModalAlertPresenter alerts;
    AlertPresenter::install(&alerts);
    AppServices services = defaultAppServices();
    if (!device)
        services.makeHeartbeat = [] {
            return std::make_unique<NoHeartbeat>();
        };
    MainWindow window;
    auto* dashboard = makeDashboard(services);
    window.setContent(dashboard);
    // Below the strips the bench's touches land on (y 20 to 30, and 70 to 80 for the reference
    // beside the app), so they never click it.
    window.move(0, 200);
    window.show();
    dashboard->pairWith(QStringLiteral("127.0.0.2"), QStringLiteral("7F000002"),
                        QStringLiteral("Bench Panel"));
    auto* touchSwitch = dashboard->findChild<ToggleSwitch*>(QStringLiteral("hdmiTouchSwitch"));
    clickSwitchOnSignal(touchSwitch);
    touchSwitch->click();

    QTemporaryDir dir;
    if (load) {
        // A sparse 1 GiB video: read at memory speed, sent over loopback.
        const QString bigFile = dir.filePath(QStringLiteral("big.mp4"));
        QFile file(bigFile);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(1) << 30))
            return 1;
        file.close();
        startGuiLoad(*dashboard, bigFile);
    }
    int result = 0;
    {
        const DisplayLossExit displayLoss;
        result = app.exec();
    }
    AlertPresenter::install(nullptr);
    return result;
}

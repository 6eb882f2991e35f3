// The app's window as a screen reader meets it, for tests that drive it from outside through
// AT-SPI and the X server: the real main window, dashboard, popovers and alerts (modal message
// boxes), with the network parts as doubles and two displays listed. Every effect the doubles
// record is printed on standard output as it happens ("enable(true,true,192.0.2.11)", and
// "alert:<message>" as an alert opens), so the driver sees which handler ran.
//
// With --uploads the upload side is the real one, with the file chooser, sending to a loopback
// display (127.0.0.28:5505, served here, each answer 3 s late) for the driver to pair with;
// nothing is listed then, so nothing else is ever addressed.
// Lines on standard input drive it as a display would: "pair <address> <identifier> <name>"
// pairs the window, "upload <path>" hands a file to the upload side as a drop does.
// Ends when its window closes.
#include "Doubles.h"
#include "RecordingHttpServer.h"
#include "TestHttpClient.h"
#include "app/ApplicationLook.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "upload/FileIntakeController.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

namespace {
void print(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The app's modal alerts, each told on standard output as it opens.
class PrintingModalAlerts final : public AlertPresenter {
protected:
    void present(const Alert& alert) override
    {
        print(QStringLiteral("alert:") + alert.message);
        m_modal.show(alert);
    }
    bool presentQuestion(const Question& question) override
    {
        print(QStringLiteral("question:") + question.message);
        return m_modal.ask(question);
    }

private:
    ModalAlertPresenter m_modal;
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    applyApplicationLook();
    const bool uploads = app.arguments().contains(QStringLiteral("--uploads"));

    AppDoubles doubles;
    doubles.log.onEvent = print;
    PrintingModalAlerts alerts;
    AlertPresenter::install(&alerts);

    RecordingHttpServer display;
    AppServices services = doubles.services();
    if (uploads) {
        if (!display.listen(QHostAddress(QStringLiteral("127.0.0.28")), 5505)) {
            print(QStringLiteral("no display: ") + display.errorString());
            return 1;
        }
        ScriptedReply late = ScriptedReply::ok("ok");
        late.delayMs = 3000;
        display.setReply(late);
        services.makeFileIntake = [](DragDropView* dropArea, QLabel* arrow) {
            auto intake = std::make_unique<FileIntakeController>(dropArea, arrow);
            intake->setHttpClient(&testHttpClient());
            return intake;
        };
    } else {
        services.makeServiceBrowser = [] {
            return std::make_unique<ListedServiceBrowser>(
                QStringList{QStringLiteral("Quillet|Meeting Room Panel|C000020A"),
                            QStringLiteral("Orvanta-Pro|Studio Display|C000020B")});
        };
    }
    MainWindow window;
    Dashboard* dashboard = makeDashboard(services);
    window.setContent(dashboard);
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, dashboard, [&commands, dashboard] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            commands.setEnabled(false);
            return;
        }
        for (const QString& line : QString::fromUtf8(buffer, int(n)).split(QLatin1Char('\n'))) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.value(0) == QLatin1String("pair") && words.size() >= 4)
                dashboard->pairWith(words[1], words[2], words.mid(3).join(QLatin1Char(' ')));
            else if (words.value(0) == QLatin1String("upload") && words.size() >= 2)
                dashboard->fileIntake().uploadFileURL(
                    QUrl::fromLocalFile(words.mid(1).join(QLatin1Char(' '))));
        }
    });
    window.move(100, 200);
    window.show();
    // Without a window manager nobody else gives the window the keyboard.
    window.activateWindow();
    print(QStringLiteral("ready"));
    const int status = app.exec();
    AlertPresenter::install(nullptr);
    return status;
}

// The portal backend's share of the touch path against the reference's calls, in one GNOME
// session (run inside tests/harness/with-mutter --portal): a window of this program fills the
// primary monitor, and for each touch event the time from handing it over to the window's
// receiving the press or release is taken. Shipped: MouseSimulate into PortalMouseEventSink
// (its calls sent one at a time, each after the last one's reply). Reference: the two notify
// methods called on the same, already started session, the motion awaited. Alternating blocks;
// prints p50, the median of the blocks' p99, and their ratios.
#include "base/Diagnostics.h"
#include "touchback/MouseSimulate.h"
#include "touchback/PortalMouseEventSink.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class Recorder final : public QRasterWindow {
public:
    QElapsedTimer clock;
    qint64 lastButtonNs = -1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::white);
    }
    void mousePressEvent(QMouseEvent*) override { lastButtonNs = clock.nsecsElapsed(); }
    void mouseReleaseEvent(QMouseEvent*) override { lastButtonNs = clock.nsecsElapsed(); }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p / 100.0 * double(v.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    setPrintLineSink([](const QString&) {});
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 10;
    const int perBlock = argc > 2 ? std::atoi(argv[2]) : 2000;

    QProcess consent;
    if (const QString tool = qEnvironmentVariable("PELLORA_PORTAL_CONSENT_TOOL"); !tool.isEmpty())
        consent.start(tool, {QStringLiteral("share"), QStringLiteral("0")});
    auto sink = std::make_shared<PortalMouseEventSink>(QDBusConnection::sessionBus());
    QScreen* primary = QGuiApplication::primaryScreen();
    sink->setTargetMonitor({primary->name(), primary->geometry()});
    sink->touchWanted();
    QDeadlineTimer deadline(60000);
    while (sink->state() == PortalMouseEventSink::State::Starting && !deadline.hasExpired())
        app.processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (sink->state() != PortalMouseEventSink::State::Started) {
        std::fprintf(stderr, "no portal session: %s\n", qPrintable(sink->reach().reason));
        return 1;
    }
    Recorder window;
    window.clock.start();
    window.showFullScreen();
    while (!window.isExposed())
        app.processEvents(QEventLoop::WaitForMoreEvents, 100);
    const QSizeF size = primary->geometry().size();
    MouseSimulate simulate(sink, [size] { return size; });

    const QVariant handle = QVariant::fromValue(QDBusObjectPath(sink->sessionHandle()));
    const quint32 node = sink->stream()->node;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The motion is awaited, so the press cannot overtake it; the press is not, since nothing
    // follows it until the window has seen it.
    const auto call = [&](const char* method, const QVariantList& arguments, bool await) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QString::fromLatin1(method));
        message.setArguments(arguments);
        if (await)
            bus.call(message, QDBus::Block);
        else
            bus.send(message);
    };

    // Presses and releases alternate between two places 200 device units apart in x and y
    // (far past the double-click distance), so every event is one plain button change.
    // Warm-up: the pointer's first entry into the new window gives it focus, and the clicks that
    // come before that reach no window.
    for (int i = 0; i < 4; ++i) {
        simulate.initiateMouseEvent(i % 2 ? QStringLiteral("UP") : QStringLiteral("DOWN"),
                                    QStringLiteral("1000"), QString::number(1000 + i * 4000), 0);
        const QDeadlineTimer settle(300);
        while (!settle.hasExpired())
            app.processEvents(QEventLoop::WaitForMoreEvents, 20);
    }

    std::vector<double> shipped, reference, shippedP99, referenceP99;
    int lost = 0;
    for (int b = 0; b < blocks; ++b) {
        for (int subject = 0; subject < 2; ++subject) {
            std::vector<double> block;
            for (int i = 0; i < perBlock; ++i) {
                const bool down = i % 2 == 0;
                const int at = 8000 + (i / 2 % 2) * 8000;
                window.lastButtonNs = -1;
                const qint64 t0 = window.clock.nsecsElapsed();
                if (subject == 0) {
                    simulate.initiateMouseEvent(down ? QStringLiteral("DOWN")
                                                     : QStringLiteral("UP"),
                                                QString::number(at), QString::number(at), 0);
                } else {
                    call("NotifyPointerMotionAbsolute",
                         {handle, QVariantMap(), node, at / 32767.0 * size.width(),
                          at / 32767.0 * size.height()},
                         true);
                    call("NotifyPointerButton",
                         {handle, QVariantMap(), qint32(0x110), quint32(down ? 1 : 0)}, false);
                }
                const QDeadlineTimer wait(2000);
                while (window.lastButtonNs < 0 && !wait.hasExpired())
                    app.processEvents(QEventLoop::WaitForMoreEvents, 5);
                if (window.lastButtonNs < 0) {
                    ++lost;
                    continue;
                }
                block.push_back(double(window.lastButtonNs - t0) / 1000.0);
            }
            (subject == 0 ? shippedP99 : referenceP99).push_back(percentile(block, 99));
            (subject == 0 ? shipped : reference)
                .insert((subject == 0 ? shipped : reference).end(), block.begin(), block.end());
        }
    }
    const double sP50 = percentile(shipped, 50), rP50 = percentile(reference, 50);
    const double sP99 = percentile(shippedP99, 50), rP99 = percentile(referenceP99, 50);
    std::printf("portal touch path, %d alternating blocks of %d events, hand-over to the window's "
                "press/release\n",
                blocks, perBlock);
    std::printf("  shipped    p50 %8.1f us   p99 (median of blocks) %8.1f us   (%zu events)\n",
                sP50, sP99, shipped.size());
    std::printf("  reference  p50 %8.1f us   p99 (median of blocks) %8.1f us   (%zu events)\n",
                rP50, rP99, reference.size());
    std::printf("  ratio shipped/reference   p50 %.2f   p99 %.2f   (goals 1.1, 1.2); lost %d\n",
                sP50 / rP50, sP99 / rP99, lost);
    return 0;
}

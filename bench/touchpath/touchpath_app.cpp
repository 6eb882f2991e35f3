// The app's touch path, wired as the app wires it: UdpTouchReceiver, MouseSimulate on the real
// main screen, and the desktop (XTEST) backend, in a Qt event loop. The paired device is
// 127.0.0.2. Standard output takes the synthesizer's lines; "Socket Ready" goes to the log.
#include "DesktopScreen.h"
#include "SystemTouchRoutes.h"
#include "UdpTouchReceiver.h"
#include "XTestMouseEventSink.h"

#include <QGuiApplication>

namespace {
class BenchHost final : public TouchReceiverHost {
public:
    void touchBackDidStart() override {}
};
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    BenchHost host;
    std::shared_ptr<MouseEventSink> sink = makeMouseEventSink(desktopXScreenMapping);
    UdpTouchReceiver receiver(
        host, [sink] { return std::make_unique<MouseSimulate>(sink, mainScreenSizeInPoints); },
        std::make_shared<SystemTouchRoutes>());
    receiver.start();
    receiver.setTouchWindow(QStringLiteral("127.0.0.2"));
    return app.exec();
}

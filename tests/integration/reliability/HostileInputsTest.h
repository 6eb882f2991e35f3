#pragma once

// The hostile-input table's fixture, shared by its parts: touch datagrams, DNS-SD names, file
// names and upload replies, ping and touchback replies (one source file each), and the table.

#include "DiscoveryTestSupport.h"
#include "EventLoopLatencyMeter.h"
#include "HostileHttpDevice.h"
#include "RecordingHttpServer.h"
#include "ReliabilitySupport.h"
#include "UploadTestSupport.h"
#include "XRawEventListener.h"
#include "discovery/DeviceListPanel.h"
#include "toolkit/AlertPresenter.h"
#include "touchback/SystemTouchRoutes.h"
#include "touchback/TouchPath.h"
#include "upload/FileIntakeController.h"

#include <QHostAddress>
#include <QObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using Row = std::function<void()>;
Q_DECLARE_METATYPE(Row)

namespace hostile {
inline constexpr double kWatchdogMs = 100.0;
inline const QString kDevice = QStringLiteral("127.0.0.2");
inline const QString kHostileDevice = QStringLiteral("127.0.0.3");
inline const QHostAddress kPaired{QStringLiteral("127.0.0.2")};
inline const QHostAddress kStranger{QStringLiteral("127.0.0.3")};

// Hears the receiver's starts, as the dashboard does.
class PairedHost final {
public:
    void watch(TouchReceiver& receiver)
    {
        QObject::connect(&receiver, &TouchReceiver::started, [this] { started = true; });
    }
    bool started = false;
};
} // namespace hostile

class TestHostileInputs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void hostileInput_data();
    void hostileInput();

private:
    // Touch datagrams
    void sendDatagram(const QHostAddress& from, const QByteArray& datagram);
    QList<RawPointerEvent> deliver(const QHostAddress& from, const QByteArray& datagram,
                                   int buttonEvents, std::optional<QPoint> pointerAt);
    QString buttons(const QList<RawPointerEvent>& events) const;
    QPoint pixelAt(double x, double y) const;
    void datagramPostsNothing(const QByteArray& datagram);
    void touchAtOddCoordinates(const QByteArray& x, const QByteArray& y,
                               std::optional<QPoint> expected);
    void firstOfTenThousandEvents();
    void foreignFlood();
    void tapStillWorks();
    // DNS-SD
    void serviceNameIsListed(const QString& serviceName, const QString& name, const QString& hex,
                             const QString& address);
    void serviceNameIsIgnored(const QString& serviceName);
    void serviceNameCannotBeAnnounced(const QString& serviceName);
    void hundredDevicesAtOnce();
    void discoveryStillWorks();
    // Files
    void fileNameIsSentCleaned(const QString& fileName, const QByteArray& srcfilename,
                               const QByteArray& quotedName);
    void droppedUrlWithParentStep();
    void uploadStillWorks();
    std::optional<RecordedRequest> upload(const QString& path, const QString& device);
    // Device replies
    void uploadReplyIsSurvived(const HostileHttpDevice::Plan& plan);
    void pingReplyIsSurvived(const HostileHttpDevice::Plan& plan, bool beforeClose,
                             const QString& ifReported);
    void enableReplyIsSurvived(const HostileHttpDevice::Plan& plan);
    void pingStillWorks();

    QTemporaryDir m_dir;
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<DiscoveryLog> m_log;
    std::unique_ptr<DeviceListPanel> m_list;
    std::unique_ptr<TestUploadWindow> m_host;
    std::unique_ptr<FileIntakeController> m_intake;
    std::unique_ptr<RecordingHttpServer> m_device;
    std::unique_ptr<HostileHttpDevice> m_hostile;
    std::unique_ptr<HostileHttpDevice> m_hostileControl; // 127.0.0.3:5000
    std::unique_ptr<RecordingHttpServer> m_control;      // 127.0.0.2:5000
    XRawEventListener m_listener;
    QSize m_screen;
    hostile::PairedHost m_touchHost;
    std::unique_ptr<TouchScreenChoice> m_touchScreens;
    std::unique_ptr<TouchPath> m_receiver;
    int m_taps = 0;
    EventLoopLatencyMeter m_meter;
    int m_checks = 0; // well-formed names published so far
    int m_tried = 0;
    int m_passed = 0;
};

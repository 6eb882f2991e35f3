#pragma once

#include "EmulatorOptions.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class AvahiAnnouncer;
class ControlService;
class HttpServer;
class TouchSender;
class UploadService;
class UploadStore;

// The emulated device: its servers, its touch sender, its announcement and, when asked, the
// command reader on standard input.
class DeviceEmulator : public QObject {
    Q_OBJECT
public:
    explicit DeviceEmulator(EmulatorOptions options, QObject* parent = nullptr);
    ~DeviceEmulator() override;

    bool start(QString* error);

    // One command line ("ping-scenario busy", "touch tap:100,100", ...). Returns false with a
    // reason for an unknown or malformed command.
    bool runCommand(const QString& line, QString* error);

    // The instance name "family|name|HEX" (or --instance-name).
    QString instanceName() const;
    const QHostAddress& ownAddress() const { return m_own; }

signals:
    void quitRequested();

private:
    void readStdin();
    bool pickOwnAddress(QString* error);

    EmulatorOptions m_options;
    QHostAddress m_own;
    int m_interfaceIndex = -1;
    std::unique_ptr<UploadStore> m_store;
    std::unique_ptr<TouchSender> m_touches;
    std::unique_ptr<ControlService> m_control;
    std::unique_ptr<UploadService> m_upload;
    std::unique_ptr<HttpServer> m_controlServer;
    std::unique_ptr<HttpServer> m_uploadServer;
    std::unique_ptr<AvahiAnnouncer> m_announcer;
    std::unique_ptr<QSocketNotifier> m_stdin;
    QByteArray m_stdinBuffer;
};

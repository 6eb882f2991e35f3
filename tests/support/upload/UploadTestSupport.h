#pragma once

#include "base/Diagnostics.h"
#include "upload/DragDropView.h"
#include "upload/FileIntakeController.h"

#include <QLabel>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

// A dashboard stand-in for the upload side: a window with the drop area and its arrow, and the
// pairing it hands to the intake it makes (uploads allowed, no device until set).
class TestUploadWindow {
public:
    TestUploadWindow()
    {
        m_window.resize(400, 300);
        m_window.setAccessibleName(QStringLiteral("Dashboard"));
        m_view = new DragDropView(&m_window);
        m_view->setGeometry(20, 20, 360, 260);
        m_arrow = new QLabel(m_view);
        m_arrow->setAccessibleName(QStringLiteral("Upload arrow"));
        m_arrow->setGeometry(160, 40, 40, 40);
    }

    // An intake driving this drop area and arrow, connected to the drop area as the dashboard's
    // is, and given the pairing now and on every change; it uploads through `http` (none: it
    // never gets as far as sending).
    std::unique_ptr<FileIntakeController> makeIntake(FileIntakeTiming timing = {},
                                                     HttpClient* http = nullptr)
    {
        auto intake = std::make_unique<FileIntakeController>(m_view, m_arrow, timing);
        intake->setHttpClient(http);
        connectDropArea(*m_view, *intake);
        m_intake = intake.get();
        handOverPairing();
        return intake;
    }
    void setEnabled(bool enabled)
    {
        m_enabled = enabled;
        handOverPairing();
    }
    void setDeviceIP(const std::optional<QString>& deviceIP)
    {
        m_deviceIP = deviceIP;
        handOverPairing();
    }

    DragDropView* fileUploadView() const { return m_view; }
    QLabel* uploadArrowImage() const { return m_arrow; }
    QWidget* window() const { return const_cast<QWidget*>(&m_window); }

private:
    void handOverPairing()
    {
        if (m_intake)
            m_intake->setPairing(m_deviceIP, m_enabled);
    }

    QWidget m_window;
    DragDropView* m_view;
    QLabel* m_arrow;
    QPointer<FileIntakeController> m_intake;
    bool m_enabled = true;
    std::optional<QString> m_deviceIP;
};

// Collects the upload category's log lines and the standard-output lines, in order, while alive.
class LineRecorder {
public:
    LineRecorder()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LineRecorder::handler);
        setPrintLineSink([this](const QString& line) {
            QMutexLocker lock(&m_mutex);
            m_stdout << line;
        });
    }
    ~LineRecorder()
    {
        setPrintLineSink(nullptr);
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QStringList logLines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_log;
    }
    QStringList stdoutLines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_stdout;
    }
    // Called from the log handler; tests may add their own marks to the same sequence.
    std::function<void(const QString&)> onLogLine;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LineRecorder* self = s_current;
        if (self && context.category && QByteArray(context.category) == "pellora.upload") {
            {
                QMutexLocker lock(&self->m_mutex);
                self->m_log << message;
            }
            if (self->onLogLine)
                self->onLogLine(message);
            return;
        }
        if (self && self->m_previous)
            self->m_previous(type, context, message);
    }

    static inline LineRecorder* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_log;
    QStringList m_stdout;
};

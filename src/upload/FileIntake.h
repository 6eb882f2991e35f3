#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class DragDropView;

// The dashboard's upload side: drag looks, the upload gate, the file picker, classification and
// the hand-over to the upload client. It hears the drop area through connectDropArea(), and the
// pairing (whether uploads are allowed, and where they go) through setPairing().
class FileIntake : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Asked before the window closes (and so the app quits): true when it may. While uploads
    // run, the user is asked first; a yes ends them, so the device sees them broken off.
    virtual bool windowShouldClose() = 0;

public slots:
    // Until the first call: uploads refused, no device.
    virtual void setPairing(const std::optional<QString>& deviceAddress,
                            bool fileUploadEnabled) = 0;
    // The file picker (the upload button's action).
    virtual void uploadFileAction() = 0;
    // The drop area's course of a drag, and the dropped files: each one is sent.
    virtual void uploadFileURL(const QUrl& url) = 0;
    virtual void uploadFileURLs(const QList<QUrl>& urls)
    {
        for (const QUrl& url : urls)
            uploadFileURL(url);
    }
    virtual void draggingInProgress() {}
    virtual void draggingBegin() {}
    virtual void draggingFinished() {}
    // The drop area took a drop (after its files).
    virtual void dropAccepted() {}
};

// Connects the drop area's drags and drops to the intake.
void connectDropArea(const DragDropView& dropArea, FileIntake& intake);

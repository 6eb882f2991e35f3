#pragma once

#include "upload/DragDropViewDelegate.h"

#include <QString>
#include <optional>

class DragDropView;
class QLabel;
class QWidget;

// What the upload side needs from the dashboard.
class FileIntakeHost {
public:
    virtual ~FileIntakeHost() = default;
    virtual bool isFileUploadEnabled() const = 0;
    virtual std::optional<QString> selectedDeviceIPAddress() const = 0;
    virtual DragDropView* fileUploadView() const = 0;
    virtual QLabel* uploadArrowImage() const = 0;
    // The window to bring to the front after a drag, and to parent the file picker.
    virtual QWidget* window() const = 0;
};

// The dashboard's upload side: drag looks, the upload gate, the file picker, classification and
// the hand-over to the upload client. The dashboard forwards its drop-area delegate calls here.
class FileIntake : public DragDropViewDelegate {
public:
    // The file picker (the upload button's action).
    virtual void uploadFileAction() = 0;
    // Asked before the window closes (and so the app quits): true when it may. While uploads
    // run, the user is asked first; a yes ends them, so the device sees them broken off.
    virtual bool windowShouldClose() = 0;
};

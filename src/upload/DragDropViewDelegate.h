#pragma once

#include <QUrl>

// Receives the course of a drag over the drop area, and the dropped file.
class DragDropViewDelegate {
public:
    virtual ~DragDropViewDelegate() = default;
    virtual void uploadFileURL(const QUrl& url) = 0;
    virtual void draggingInProgress() {}
    virtual void draggingBegin() {}
    virtual void draggingFinished() {}
};

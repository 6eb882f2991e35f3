#include "upload/FileIntake.h"

#include "upload/DragDropView.h"

void connectDropArea(const DragDropView& dropArea, FileIntake& intake)
{
    QObject::connect(&dropArea, &DragDropView::dragEntered, &intake, &FileIntake::draggingBegin);
    QObject::connect(&dropArea, &DragDropView::dragMoved, &intake, &FileIntake::draggingInProgress);
    QObject::connect(&dropArea, &DragDropView::dragEnded, &intake, &FileIntake::draggingFinished);
    QObject::connect(&dropArea, &DragDropView::filesDropped, &intake, &FileIntake::uploadFileURLs);
    QObject::connect(&dropArea, &DragDropView::fileDropped, &intake, &FileIntake::uploadFileURL);
    QObject::connect(&dropArea, &DragDropView::dropAccepted, &intake, &FileIntake::dropAccepted);
}

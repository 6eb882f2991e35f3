#pragma once

#include "toolkit/LayerView.h"

#include <QPointer>
#include <QUrl>

class QMimeData;
class UploadProgressView;

// The file drop area. Its layer's picture shows the drop state; a strip along its bottom shows
// the uploads that are running. It says how a drag goes and what was dropped through signals.
//
// Drag content maps onto mime data as: PNG image data "image/png", PDF data "application/pdf",
// a URL "text/uri-list", a file URL a "text/uri-list" entry with a file: URL. Checked in that
// order, which decides what a drop carrying several of them does.
class DragDropView : public LayerView {
    Q_OBJECT
public:
    explicit DragDropView(QWidget* parent = nullptr);
    ~DragDropView() override;

    UploadProgressView* progressView() const { return m_progressView; }

    // What the drop rule makes of a drag's contents.
    struct DropOutcome {
        enum class Kind { PasteError, PNGImage, FileURL, PDF, URL, Refused };
        Kind kind = Kind::Refused;
        QUrl fileURL;         // for Kind::FileURL: the first file of the drag
        QList<QUrl> fileURLs; // for Kind::FileURL: every file of the drag, in its order
        bool accepted() const { return kind != Kind::PasteError && kind != Kind::Refused; }
    };
    static DropOutcome dropRule(const QMimeData* mimeData);

signals:
    // A drag that can be a copy came over the area, and moved over it.
    void dragEntered();
    void dragMoved();
    // The drag left, or was dropped (after fileDropped, if a file came).
    void dragEnded();
    // The files of a drop, once the drag source has its answer.
    void filesDropped(const QList<QUrl>& urls);
    // One file to send, as a drop of it alone would (the view itself says filesDropped).
    void fileDropped(const QUrl& url);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static bool acceptAsCopy(QDropEvent* event);
    void layoutProgressView();

    UploadProgressView* m_progressView;
};

#pragma once

#include "toolkit/LayerView.h"

#include <QPointer>
#include <QUrl>
#include <chrono>

class QLabel;
class QMimeData;
class QTimer;
class UploadProgressView;

// The file drop area. Its layer's picture shows the drop state; a strip along its bottom shows
// the uploads that are running. It says how a drag goes and what was dropped through signals,
// and in its prompt, why a drag it will not take cannot be sent.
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

    // Why a drag cannot be sent, as the prompt says it while the drag is over the area and for
    // a while after it leaves or is dropped.
    enum class Hint {
        None,
        DropWithoutShift, // the source offers only a move (or a link): never taken
        FilesOnly,        // no file in it (selected text, PDF data)
        WebPicture,       // image data or a web address: dropped, logged, nothing sent
    };
    Q_ENUM(Hint)
    // The hint for a drag that offers `actions` and carries `mimeData`; Hint::None for a drag
    // that brings a file to send. Reads the dragged URLs, never image data.
    static Hint hintFor(Qt::DropActions actions, const QMimeData* mimeData);
    static QString hintText(Hint hint);
    Hint hint() const { return m_hint; }

    // The label whose text invites drops; hints take its place while they show.
    void setPromptLabel(QLabel* label);
    // How long a hint stays once its drag has gone.
    std::chrono::milliseconds hintDuration{6000};

signals:
    // A drag that can be taken came over the area (or became one, when the user let go of a
    // key), and moved over it.
    void dragEntered();
    void dragMoved();
    // The drag left, was dropped (after fileDropped, if a file came), or can no longer be taken.
    void dragEnded();
    // The files of a drop, once the drag source has its answer.
    void filesDropped(const QList<QUrl>& urls);
    // One file to send, as a drop of it alone would (the view itself says filesDropped).
    void fileDropped(const QUrl& url);
    // A drop the area took, right after its files were handed over.
    void dropAccepted();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The hint for the contents alone, as if a copy were offered.
    static Hint contentHint(const QMimeData* mimeData);
    static Hint withActions(Qt::DropActions actions, const QMimeData* mimeData, Hint content);
    void answerDrag(QDragMoveEvent* event);
    void showHint(Hint hint);
    // Keeps the hint shown for hintDuration from now.
    void keepHintAWhile();
    void layoutProgressView();

    UploadProgressView* m_progressView;
    QPointer<QLabel> m_prompt;
    QString m_promptText;
    QTimer* m_hintTimer;
    Hint m_hint = Hint::None;
    // The drag now over the area: its contents' hint with every action offered, read once as it
    // enters, and whether it was announced with dragEntered.
    Hint m_contentHint = Hint::None;
    bool m_following = false;
};

#include "upload/DragDropView.h"

#include "base/Diagnostics.h"
#include "toolkit/AlertPresenter.h"
#include "upload/UploadProgressView.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

namespace {
const QString kPNGType = QStringLiteral("image/png");
const QString kPDFType = QStringLiteral("application/pdf");
const QString kURLType = QStringLiteral("text/uri-list");
// The dashed border's width and a little more, in the area's own units.
constexpr int kBorderInset = 8;

QList<QUrl> fileURLsOf(const QMimeData* mimeData)
{
    QList<QUrl> files;
    if (!mimeData->hasUrls())
        return files;
    for (const QUrl& url : mimeData->urls()) {
        if (url.isLocalFile())
            files << url;
    }
    return files;
}
} // namespace

DragDropView::DragDropView(QWidget* parent) : LayerView(parent)
{
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("File drop area"));
    m_progressView = new UploadProgressView(this);
    connect(m_progressView, &UploadProgressView::rowsChanged, this,
            &DragDropView::layoutProgressView);
}

DragDropView::~DragDropView()
{
    setAcceptDrops(false);
}

DragDropView::DropOutcome DragDropView::dropRule(const QMimeData* mimeData)
{
    using Kind = DropOutcome::Kind;
    if (!mimeData)
        return {};
    const bool hasPNG = mimeData->hasFormat(kPNGType);
    const bool hasPDF = mimeData->hasFormat(kPDFType);
    const bool hasURL = mimeData->hasFormat(kURLType);
    const QList<QUrl> fileURLs = fileURLsOf(mimeData);

    // The first registered type the drag carries must come with data. A file URL is itself a
    // uri-list, so "URL" covers both of the last two types here.
    const QString* firstType = hasPNG   ? &kPNGType
                               : hasPDF ? &kPDFType
                               : hasURL ? &kURLType
                                        : nullptr;
    if (firstType && mimeData->data(*firstType).isEmpty())
        return {Kind::PasteError, {}, {}};

    if (hasPNG)
        return {Kind::PNGImage, {}, {}};
    if (!fileURLs.isEmpty())
        return {Kind::FileURL, fileURLs.first(), fileURLs};
    if (hasPDF)
        return {Kind::PDF, {}, {}};
    if (hasURL)
        return {Kind::URL, {}, {}};
    return {};
}

bool DragDropView::acceptAsCopy(QDropEvent* event)
{
    // Always a copy, whatever the source proposes: a source that honours a move deletes the
    // user's file once the drop is accepted. A drag that cannot be a copy is refused.
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void DragDropView::dragEnterEvent(QDragEnterEvent* event)
{
    // Whatever the drag carries: the drop rule decides at the drop.
    if (acceptAsCopy(event))
        emit dragEntered();
}

void DragDropView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptAsCopy(event))
        emit dragMoved();
}

void DragDropView::dragLeaveEvent(QDragLeaveEvent* event)
{
    emit dragEnded();
    event->accept();
}

void DragDropView::dropEvent(QDropEvent* event)
{
    using Kind = DropOutcome::Kind;
    // A drag that cannot be a copy is refused here too; entering already turned it away.
    const DropOutcome outcome =
        event->possibleActions() & Qt::CopyAction ? dropRule(event->mimeData()) : DropOutcome{};
    switch (outcome.kind) {
    case Kind::PNGImage:
        qCInfo(lcUpload) << "PNG image";
        break;
    case Kind::PDF:
        qCInfo(lcUpload) << "PDF";
        break;
    case Kind::URL:
        qCInfo(lcUpload) << "URL";
        break;
    default:
        break;
    }
    if (outcome.accepted())
        acceptAsCopy(event);
    else
        event->ignore();

    // The drag source waits for this answer, so whatever may open a modal window (an alert, the
    // upload that the drop starts) runs right after it, from the event loop, in the order of a
    // drop.
    QTimer::singleShot(0, this, [this, outcome] {
        if (outcome.kind == Kind::PasteError) {
            AlertPresenter::current().show(
                Alert{QStringLiteral("Paste Error"),
                      QStringLiteral("Sorry, but the past operation failed")});
        } else if (outcome.kind == Kind::FileURL) {
            emit filesDropped(outcome.fileURLs);
        }
        qCInfo(lcUpload) << "draggingEnded";
        emit dragEnded();
    });
}

void DragDropView::resizeEvent(QResizeEvent* event)
{
    LayerView::resizeEvent(event);
    layoutProgressView();
}

void DragDropView::layoutProgressView()
{
    // Inside the dashed border and clear of its rounded corners, at any scale: the strip sits
    // on the area's fill, never across its edge.
    const QRect inside = rect().adjusted(kBorderInset, kBorderInset, -kBorderInset, -kBorderInset);
    const int height = qMin(inside.height(), m_progressView->sizeHint().height());
    m_progressView->setGeometry(inside.left(), inside.bottom() + 1 - height, inside.width(),
                                height);
    m_progressView->raise();
}

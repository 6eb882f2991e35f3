#include "upload/DragDropView.h"

#include "base/Diagnostics.h"
#include "toolkit/AlertPresenter.h"
#include "upload/UploadProgressView.h"

#include <QDropEvent>
#include <QLabel>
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

bool carriesDropType(const QMimeData* mimeData)
{
    return mimeData && (mimeData->hasFormat(kPNGType) || mimeData->hasFormat(kPDFType) ||
                        mimeData->hasFormat(kURLType));
}
} // namespace

DragDropView::DragDropView(QWidget* parent) : LayerView(parent)
{
    setAcceptDrops(true);
    setAccessibleName(tr("File drop area"));
    m_progressView = new UploadProgressView(this);
    connect(m_progressView, &UploadProgressView::rowsChanged, this,
            &DragDropView::layoutProgressView);
    m_hintTimer = new QTimer(this);
    m_hintTimer->setSingleShot(true);
    connect(m_hintTimer, &QTimer::timeout, this, [this] { showHint(Hint::None); });
}

DragDropView::~DragDropView()
{
    setAcceptDrops(false);
}

void DragDropView::setPromptLabel(QLabel* label)
{
    m_prompt = label;
    m_promptText = label ? label->text() : QString();
    showHint(m_hint);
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

DragDropView::Hint DragDropView::contentHint(const QMimeData* mimeData)
{
    if (!carriesDropType(mimeData))
        return Hint::FilesOnly;
    // In the drop rule's order: image data wins over a file URL beside it (a browser offers
    // both for a picture on a page, even a local one), and only then does a file count.
    if (mimeData->hasFormat(kPNGType))
        return Hint::WebPicture;
    if (!fileURLsOf(mimeData).isEmpty())
        return Hint::None;
    if (mimeData->hasFormat(kPDFType))
        return Hint::FilesOnly;
    return Hint::WebPicture;
}

DragDropView::Hint DragDropView::withActions(Qt::DropActions actions, const QMimeData* mimeData,
                                             Hint content)
{
    if (carriesDropType(mimeData) && !(actions & Qt::CopyAction))
        return Hint::DropWithoutShift;
    return content;
}

DragDropView::Hint DragDropView::hintFor(Qt::DropActions actions, const QMimeData* mimeData)
{
    return withActions(actions, mimeData, contentHint(mimeData));
}

QString DragDropView::hintText(Hint hint)
{
    switch (hint) {
    case Hint::None:
        break;
    case Hint::DropWithoutShift:
        return tr("Holding Shift would move the file away from its folder. Drop it without Shift "
                  "to send a copy.");
    case Hint::FilesOnly:
        return tr("Only files can be sent. Drop a picture, video or document file here.");
    case Hint::WebPicture:
        return tr("Pictures and links from a web page cannot be sent this way. Save the file, "
                  "then drop it here.");
    }
    return {};
}

void DragDropView::showHint(Hint hint)
{
    m_hint = hint;
    m_hintTimer->stop();
    if (m_prompt)
        m_prompt->setText(hint == Hint::None ? m_promptText : hintText(hint));
}

void DragDropView::keepHintAWhile()
{
    if (m_hint != Hint::None)
        m_hintTimer->start(hintDuration);
}

void DragDropView::answerDrag(QDragMoveEvent* event)
{
    const Hint hint = withActions(event->possibleActions(), event->mimeData(), m_contentHint);
    showHint(hint);
    // Image data and web addresses go on to the drop, which logs them and takes nothing. A drag
    // that cannot be a copy is refused: a source that honours a move deletes the user's file
    // once the drop is accepted. Whatever is taken is taken as a copy.
    const bool dropWanted = carriesDropType(event->mimeData()) && hint != Hint::DropWithoutShift;
    if (dropWanted) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    // The area lights up for files it will send, and only while the drag can be a copy.
    const bool following = dropWanted && hint == Hint::None;
    if (following != m_following) {
        m_following = following;
        if (following)
            emit dragEntered();
        else
            emit dragEnded();
    }
}

void DragDropView::dragEnterEvent(QDragEnterEvent* event)
{
    // Read once per drag: the URLs come from the source, and every move would ask again.
    m_contentHint = contentHint(event->mimeData());
    m_following = false;
    answerDrag(event);
    // A refused enter would leave the area deaf to this drag until it leaves the window: no
    // move (a key let go) and no leave (the hint's end) would come. The move that follows every
    // enter gives the source its answer.
    if (!event->isAccepted())
        event->accept();
}

void DragDropView::dragMoveEvent(QDragMoveEvent* event)
{
    const bool wasFollowing = m_following;
    answerDrag(event);
    if (wasFollowing && m_following)
        emit dragMoved();
}

void DragDropView::dragLeaveEvent(QDragLeaveEvent* event)
{
    keepHintAWhile();
    if (m_following) {
        m_following = false;
        emit dragEnded();
    }
    event->accept();
}

void DragDropView::dropEvent(QDropEvent* event)
{
    using Kind = DropOutcome::Kind;
    // A drag that cannot be a copy is refused here too; its moves already turned it away.
    const DropOutcome outcome =
        event->possibleActions() & Qt::CopyAction ? dropRule(event->mimeData()) : DropOutcome{};
    switch (outcome.kind) {
    case Kind::PNGImage:
        qCInfo(lcUpload) << "PNG image";
        showHint(Hint::WebPicture);
        break;
    case Kind::PDF:
        qCInfo(lcUpload) << "PDF";
        showHint(Hint::FilesOnly);
        break;
    case Kind::URL:
        qCInfo(lcUpload) << "URL";
        showHint(Hint::WebPicture);
        break;
    case Kind::FileURL:
    case Kind::PasteError:
        showHint(Hint::None);
        break;
    case Kind::Refused:
        break;
    }
    keepHintAWhile();
    // Only a file is taken; the rest was logged and said, and the source keeps it.
    if (outcome.kind == Kind::FileURL) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
    m_following = false;

    // The drag source waits for this answer, so whatever may open a modal window (an alert, the
    // upload that the drop starts) runs right after it, from the event loop, in the order of a
    // drop.
    QTimer::singleShot(0, this, [this, outcome] {
        if (outcome.kind == Kind::PasteError) {
            AlertPresenter::current().show(
                Alert{tr("Paste Error"), tr("Sorry, but the past operation failed")});
        } else if (outcome.kind == Kind::FileURL) {
            emit filesDropped(outcome.fileURLs);
            emit dropAccepted();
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

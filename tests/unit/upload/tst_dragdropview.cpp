#include "UploadTestSupport.h"
#include "toolkit/AlertPresenter.h"
#include "upload/DragDropView.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QTest>

namespace {
// Records what the view says; log lines go into the same sequence, so their order shows.
class ViewRecorder {
public:
    QStringList calls;
    void watch(DragDropView& view)
    {
        QObject::connect(&view, &DragDropView::filesDropped, [this](const QList<QUrl>& urls) {
            for (const QUrl& url : urls)
                calls << "upload " + url.toString();
        });
        QObject::connect(&view, &DragDropView::dragMoved, [this] { calls << "inprogress"; });
        QObject::connect(&view, &DragDropView::dragEntered, [this] { calls << "begin"; });
        QObject::connect(&view, &DragDropView::dragEnded, [this] { calls << "finished"; });
        QObject::connect(&view, &DragDropView::dropAccepted, [this] { calls << "accepted"; });
    }
};

// A null QByteArray means "not carried"; an empty one means carried without data.
std::unique_ptr<QMimeData> mimeWith(const QByteArray& png, const QByteArray& pdf,
                                    const QByteArray& uriList, const QByteArray& text = {})
{
    auto mime = std::make_unique<QMimeData>();
    if (!png.isNull())
        mime->setData("image/png", png);
    if (!pdf.isNull())
        mime->setData("application/pdf", pdf);
    if (!uriList.isNull())
        mime->setData("text/uri-list", uriList);
    if (!text.isNull())
        mime->setText(QString::fromUtf8(text));
    return mime;
}
} // namespace

class TestDragDropView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void answersOnlyCopiesWhileOver_data();
    void answersOnlyCopiesWhileOver();
    void aKeyChangesTheAnswerMidDrag();
    void hintTakesThePromptsPlaceAWhile();
    void leavingFinishesTheDrag();
    void dropRule_data();
    void dropRule();

private:
    RecordingAlertPresenter m_alerts;
    std::unique_ptr<LineRecorder> m_lines;
    std::unique_ptr<DragDropView> m_view;
    ViewRecorder m_delegate;
};

void TestDragDropView::init()
{
    AlertPresenter::install(&m_alerts);
    m_alerts.alerts.clear();
    m_delegate.calls.clear();
    m_lines = std::make_unique<LineRecorder>();
    m_lines->onLogLine = [this](const QString& line) {
        m_delegate.calls << "log " + line;
    };
    m_view = std::make_unique<DragDropView>();
    m_view->resize(200, 200);
    m_delegate.watch(*m_view);
    QVERIFY(m_view->acceptDrops());
}

void TestDragDropView::cleanup()
{
    m_view.reset();
    m_lines.reset();
    AlertPresenter::install(nullptr);
}

void TestDragDropView::answersOnlyCopiesWhileOver_data()
{
    using Hint = DragDropView::Hint;
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("proposed");
    QTest::addColumn<bool>("withContent");
    QTest::addColumn<bool>("accepted"); // as a copy; refused drags do not light the area up
    QTest::addColumn<Hint>("hint");     // what the area says while the drag is over it
    const int copyOrMove = int(Qt::CopyAction | Qt::MoveAction);
    QTest::newRow("copy of a file")
        << copyOrMove << int(Qt::CopyAction) << true << true << Hint::None;
    // A source that would delete the file after a move gets a copy.
    QTest::newRow("move proposed, copy possible")
        << copyOrMove << int(Qt::MoveAction) << true << true << Hint::None;
    QTest::newRow("copy or link, link proposed")
        << int(Qt::CopyAction | Qt::LinkAction) << int(Qt::LinkAction) << true << true
        << Hint::None;
    QTest::newRow("copy of text: refused")
        << int(Qt::CopyAction) << int(Qt::CopyAction) << false << false << Hint::FilesOnly;
    QTest::newRow("move only: refused")
        << int(Qt::MoveAction) << int(Qt::MoveAction) << true << false << Hint::DropWithoutShift;
    QTest::newRow("link only: refused")
        << int(Qt::LinkAction) << int(Qt::LinkAction) << true << false << Hint::DropWithoutShift;
    QTest::newRow("move-only text: refused as text")
        << int(Qt::MoveAction) << int(Qt::MoveAction) << false << false << Hint::FilesOnly;
}

void TestDragDropView::answersOnlyCopiesWhileOver()
{
    using Hint = DragDropView::Hint;
    QFETCH(int, offered);
    QFETCH(int, proposed);
    QFETCH(bool, withContent);
    QFETCH(bool, accepted);
    QFETCH(Hint, hint);
    const auto mime =
        withContent ? mimeWith({}, {}, "file:///tmp/a.png\r\n") : mimeWith({}, {}, {}, "hi");

    // The enter is always taken, so the area hears the moves and the leave of a drag it refuses;
    // the move that follows it gives the source the answer.
    QDragEnterEvent enter(QPoint(10, 10), Qt::DropActions(offered), mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    enter.setDropAction(Qt::DropAction(proposed));
    enter.ignore();
    QApplication::sendEvent(m_view.get(), &enter);
    QVERIFY(enter.isAccepted());
    if (accepted)
        QCOMPARE(enter.dropAction(), Qt::CopyAction);

    QDragMoveEvent move(QPoint(20, 20), Qt::DropActions(offered), mime.get(), Qt::LeftButton,
                        Qt::NoModifier);
    move.setDropAction(Qt::DropAction(proposed));
    move.ignore();
    QApplication::sendEvent(m_view.get(), &move);
    QCOMPARE(move.isAccepted(), accepted);
    if (accepted)
        QCOMPARE(move.dropAction(), Qt::CopyAction);
    QCOMPARE(m_view->hint(), hint);

    if (!accepted) {
        // Qt delivers no drop where the drag was refused; the look never changed.
        QCOMPARE(m_delegate.calls, QStringList());
        return;
    }
    QDropEvent drop(QPointF(20, 20), Qt::DropActions(offered), mime.get(), Qt::LeftButton,
                    Qt::NoModifier);
    drop.setDropAction(Qt::DropAction(proposed));
    drop.ignore();
    QApplication::sendEvent(m_view.get(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);

    const QStringList expected{"begin",    "inprogress",        "upload file:///tmp/a.png",
                               "accepted", "log draggingEnded", "finished"};
    QTRY_COMPARE(m_delegate.calls, expected);
}

// Shift pressed and let go while the drag is over the area: the source offers a move alone, then
// a copy again, and the area follows without a new enter.
void TestDragDropView::aKeyChangesTheAnswerMidDrag()
{
    const auto mime = mimeWith({}, {}, "file:///tmp/a.png\r\n");
    auto moveWith = [&](Qt::DropActions actions) {
        QDragMoveEvent move(QPoint(20, 20), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(m_view.get(), &move);
        return move.isAccepted();
    };
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, mime.get(),
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &enter);
    QVERIFY(moveWith(Qt::CopyAction | Qt::MoveAction));
    QVERIFY(!moveWith(Qt::MoveAction));
    QCOMPARE(m_view->hint(), DragDropView::Hint::DropWithoutShift);
    QVERIFY(moveWith(Qt::CopyAction | Qt::MoveAction));
    QCOMPARE(m_view->hint(), DragDropView::Hint::None);
    QCOMPARE(m_delegate.calls, (QStringList{"begin", "inprogress", "finished", "begin"}));
}

// A hint takes the prompt's place while its drag is over the area and for a while after it has
// gone; then, or when a drag of a file comes, the prompt is back.
void TestDragDropView::hintTakesThePromptsPlaceAWhile()
{
    QLabel prompt(QStringLiteral("Drag and drop a file here"));
    m_view->setPromptLabel(&prompt);
    m_view->hintDuration = std::chrono::milliseconds(300);
    const auto text = mimeWith({}, {}, {}, "selected words");
    const auto file = mimeWith({}, {}, "file:///tmp/a.png\r\n");
    auto enterWith = [&](const QMimeData* mime) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.get(), &enter);
        QDragMoveEvent move(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view.get(), &move);
    };
    const QString filesOnly = DragDropView::hintText(DragDropView::Hint::FilesOnly);
    QVERIFY(!filesOnly.isEmpty());

    enterWith(text.get());
    QCOMPARE(prompt.text(), filesOnly);
    QTest::qWait(500); // a drag that stays over the area keeps its hint
    QCOMPARE(prompt.text(), filesOnly);
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_view.get(), &leave);
    QCOMPARE(prompt.text(), filesOnly);
    QTRY_COMPARE(prompt.text(), QStringLiteral("Drag and drop a file here"));

    enterWith(text.get());
    QApplication::sendEvent(m_view.get(), &leave);
    enterWith(file.get());
    QCOMPARE(prompt.text(), QStringLiteral("Drag and drop a file here"));
    QCOMPARE(prompt.accessibleName(), QString()); // a label is named by its text
}

void TestDragDropView::leavingFinishesTheDrag()
{
    // Qt sends a leave only to the widget the drag entered.
    const auto mime = mimeWith({}, {}, "file:///tmp/a.png\r\n");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &enter);
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_view.get(), &leave);
    QCOMPARE(m_delegate.calls, (QStringList{"begin", "finished"}));
}

void TestDragDropView::dropRule_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("calls"); // what the drop does, in order
    QTest::addColumn<bool>("pasteError");
    QTest::addColumn<DragDropView::Hint>("hint"); // what the area says after the drop

    using Hint = DragDropView::Hint;
    const QByteArray none;
    const QStringList ended{"log draggingEnded", "finished"};
    const QByteArray pngBytes("\x89PNG\r\n\x1a\n", 8);
    auto uploaded = [&](const char* url) {
        return QStringList{QStringLiteral("upload ") + url, "accepted"} + ended;
    };

    QTest::newRow("one file") << none << none << QByteArray("file:///tmp/a.png\r\n") << none << true
                              << uploaded("file:///tmp/a.png") << false << Hint::None;
    QTest::newRow("several files: every one, in order")
        << none << none << QByteArray("file:///tmp/a.png\r\nfile:///tmp/b.pdf\r\n") << none << true
        << QStringList{"upload file:///tmp/a.png", "upload file:///tmp/b.pdf", "accepted"} + ended
        << false << Hint::None;
    QTest::newRow("web URL before a file: the file")
        << none << none << QByteArray("https://example.invalid/x\r\nfile:///tmp/c.mov\r\n") << none
        << true << uploaded("file:///tmp/c.mov") << false << Hint::None;
    // Logged by its type, refused, and said: the source keeps what it offered.
    QTest::newRow("PNG data with a file: nothing uploaded")
        << pngBytes << none << QByteArray("file:///tmp/a.png\r\n") << none << false
        << QStringList{"log PNG image"} + ended << false << Hint::WebPicture;
    QTest::newRow("PDF data with a file: the file")
        << none << QByteArray("%PDF-1.4") << QByteArray("file:///tmp/d.pdf\r\n") << none << true
        << uploaded("file:///tmp/d.pdf") << false << Hint::None;
    QTest::newRow("PDF data alone") << none << QByteArray("%PDF-1.4") << none << none << false
                                    << QStringList{"log PDF"} + ended << false << Hint::FilesOnly;
    QTest::newRow("web URL alone")
        << none << none << QByteArray("https://example.invalid/x\r\n") << none << false
        << QStringList{"log URL"} + ended << false << Hint::WebPicture;
    QTest::newRow("PNG type without data")
        << QByteArray("") << none << QByteArray("file:///tmp/a.png\r\n") << none << false << ended
        << true << Hint::None;
    QTest::newRow("PDF type without data, file behind it")
        << none << QByteArray("") << QByteArray("file:///tmp/a.png\r\n") << none << false << ended
        << true << Hint::None;
    QTest::newRow("empty URL list")
        << none << none << QByteArray("") << none << false << ended << true << Hint::None;
    QTest::newRow("text only: refused") << none << none << none << QByteArray("hello") << false
                                        << ended << false << Hint::FilesOnly;
}

void TestDragDropView::dropRule()
{
    QFETCH(QByteArray, png);
    QFETCH(QByteArray, pdf);
    QFETCH(QByteArray, uriList);
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QStringList, calls);
    QFETCH(bool, pasteError);
    QFETCH(DragDropView::Hint, hint);

    const auto mime = mimeWith(png, pdf, uriList, text);
    // As a real drag: entered, then dropped.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, mime.get(),
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_view.get(), &enter);
    QVERIFY(enter.isAccepted());
    m_delegate.calls.clear();
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                    Qt::NoModifier);
    drop.setDropAction(Qt::CopyAction);
    drop.setAccepted(!accepted);
    QApplication::sendEvent(m_view.get(), &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    if (accepted)
        QCOMPARE(drop.dropAction(), Qt::CopyAction);

    // The answer comes first; alerts and the signals follow from the event loop.
    QTRY_COMPARE(m_delegate.calls.size(), calls.size());
    QCOMPARE(m_delegate.calls, calls);
    QCOMPARE(m_view->hint(), hint);
    if (pasteError) {
        QCOMPARE(m_alerts.alerts.size(), size_t(1));
        QCOMPARE(m_alerts.alerts[0].message, QStringLiteral("Paste Error"));
        QCOMPARE(m_alerts.alerts[0].informativeText,
                 QStringLiteral("Sorry, but the past operation failed"));
    } else {
        QCOMPARE(m_alerts.alerts.size(), size_t(0));
    }
}

QTEST_MAIN(TestDragDropView)
#include "tst_dragdropview.moc"

#include "UploadTestSupport.h"
#include "toolkit/AlertPresenter.h"
#include "upload/DragDropView.h"

#include <QApplication>
#include <QDropEvent>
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
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("proposed");
    QTest::addColumn<bool>("withContent");
    QTest::addColumn<bool>("accepted"); // as a copy; refused drags say nothing
    const int copyOrMove = int(Qt::CopyAction | Qt::MoveAction);
    QTest::newRow("copy of a file") << copyOrMove << int(Qt::CopyAction) << true << true;
    // A source that would delete the file after a move gets a copy.
    QTest::newRow("move proposed, copy possible")
        << copyOrMove << int(Qt::MoveAction) << true << true;
    QTest::newRow("copy or link, link proposed")
        << int(Qt::CopyAction | Qt::LinkAction) << int(Qt::LinkAction) << true << true;
    QTest::newRow("copy, carrying nothing we take")
        << int(Qt::CopyAction) << int(Qt::CopyAction) << false << true;
    QTest::newRow("move only: refused")
        << int(Qt::MoveAction) << int(Qt::MoveAction) << true << false;
    QTest::newRow("link only: refused")
        << int(Qt::LinkAction) << int(Qt::LinkAction) << false << false;
}

void TestDragDropView::answersOnlyCopiesWhileOver()
{
    QFETCH(int, offered);
    QFETCH(int, proposed);
    QFETCH(bool, withContent);
    QFETCH(bool, accepted);
    const auto mime =
        withContent ? mimeWith({}, {}, "file:///tmp/a.png\r\n") : mimeWith({}, {}, {}, "hi");

    QDragEnterEvent enter(QPoint(10, 10), Qt::DropActions(offered), mime.get(), Qt::LeftButton,
                          Qt::NoModifier);
    enter.setDropAction(Qt::DropAction(proposed));
    enter.ignore();
    QApplication::sendEvent(m_view.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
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
    QCOMPARE(drop.isAccepted(), withContent);
    if (withContent)
        QCOMPARE(drop.dropAction(), Qt::CopyAction);

    QStringList expected{"begin", "inprogress"};
    if (withContent)
        expected << "upload file:///tmp/a.png";
    expected << "log draggingEnded"
             << "finished";
    QTRY_COMPARE(m_delegate.calls, expected);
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

    const QByteArray none;
    const QStringList ended{"log draggingEnded", "finished"};
    const QByteArray pngBytes("\x89PNG\r\n\x1a\n", 8);

    QTest::newRow("one file") << none << none << QByteArray("file:///tmp/a.png\r\n") << none << true
                              << QStringList{"upload file:///tmp/a.png"} + ended << false;
    QTest::newRow("several files: every one, in order")
        << none << none << QByteArray("file:///tmp/a.png\r\nfile:///tmp/b.pdf\r\n") << none << true
        << QStringList{"upload file:///tmp/a.png", "upload file:///tmp/b.pdf"} + ended << false;
    QTest::newRow("web URL before a file: the file")
        << none << none << QByteArray("https://example.invalid/x\r\nfile:///tmp/c.mov\r\n") << none
        << true << QStringList{"upload file:///tmp/c.mov"} + ended << false;
    QTest::newRow("PNG data with a file: nothing uploaded")
        << pngBytes << none << QByteArray("file:///tmp/a.png\r\n") << none << true
        << QStringList{"log PNG image"} + ended << false;
    QTest::newRow("PDF data with a file: the file")
        << none << QByteArray("%PDF-1.4") << QByteArray("file:///tmp/d.pdf\r\n") << none << true
        << QStringList{"upload file:///tmp/d.pdf"} + ended << false;
    QTest::newRow("PDF data alone") << none << QByteArray("%PDF-1.4") << none << none << true
                                    << QStringList{"log PDF"} + ended << false;
    QTest::newRow("web URL alone") << none << none << QByteArray("https://example.invalid/x\r\n")
                                   << none << true << QStringList{"log URL"} + ended << false;
    QTest::newRow("PNG type without data")
        << QByteArray("") << none << QByteArray("file:///tmp/a.png\r\n") << none << false << ended
        << true;
    QTest::newRow("PDF type without data, file behind it")
        << none << QByteArray("") << QByteArray("file:///tmp/a.png\r\n") << none << false << ended
        << true;
    QTest::newRow("empty URL list")
        << none << none << QByteArray("") << none << false << ended << true;
    QTest::newRow("text only: refused, nothing shown")
        << none << none << none << QByteArray("hello") << false << ended << false;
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

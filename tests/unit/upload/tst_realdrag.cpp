#include "UploadTestSupport.h"
#include "toolkit/AlertPresenter.h"
#include "upload/DragDropView.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// A real drag on a real X server: the pointer pressed, moved and released through XTest, the
// drag run by Qt's XDND code from a source that, like a file manager, proposes a move and
// deletes the file when the target takes the move.
namespace {
class MovingSource : public QWidget {
public:
    QString file;
    Qt::DropAction result = Qt::IgnoreAction;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file)});
        QDrag drag(this);
        drag.setMimeData(mime);
        result = drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
        if (result == Qt::MoveAction)
            QFile::remove(file);
    }
};

// A target that takes whatever the source proposes, as QWidget's own example does.
class ProposedActionTarget : public QWidget {
public:
    explicit ProposedActionTarget(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override { e->acceptProposedAction(); }
};

// Records the files the view says were dropped.
class ViewRecorder {
public:
    QList<QUrl> uploads;
    void watch(DragDropView& view)
    {
        QObject::connect(&view, &DragDropView::filesDropped,
                         [this](const QList<QUrl>& urls) { uploads << urls; });
    }
};
} // namespace

class TestRealDrag : public QObject {
    Q_OBJECT
private slots:
    void dropIsACopy_data();
    void dropIsACopy();
};

void TestRealDrag::dropIsACopy_data()
{
    QTest::addColumn<bool>("dropArea"); // false: the target that takes the proposed move
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("fileKept");
    QTest::newRow("the drop area takes a copy") << true << int(Qt::CopyAction) << true;
    QTest::newRow("for comparison: a target taking the proposed move loses the file")
        << false << int(Qt::MoveAction) << false;
}

void TestRealDrag::dropIsACopy()
{
    QFETCH(bool, dropArea);
    QFETCH(int, action);
    QFETCH(bool, fileKept);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (runs under tests/harness/with-xvfb)");
    Display* display = XOpenDisplay(nullptr);
    QVERIFY(display);
    auto closeDisplay = qScopeGuard([display] { XCloseDisplay(display); });

    RecordingAlertPresenter alerts;
    AlertPresenter::install(&alerts);
    auto uninstall = qScopeGuard([] { AlertPresenter::install(nullptr); });
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("holiday.png")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("png") == 3);
    file.close();

    QWidget window;
    window.setAccessibleName(QStringLiteral("Drag test"));
    window.setGeometry(0, 0, 600, 300);
    auto* source = new MovingSource;
    source->setParent(&window);
    source->file = file.fileName();
    source->setGeometry(0, 0, 200, 300);
    ViewRecorder delegate;
    QWidget* target = nullptr;
    if (dropArea) {
        auto* view = new DragDropView(&window);
        delegate.watch(*view);
        target = view;
    } else {
        target = new ProposedActionTarget(&window);
    }
    target->setGeometry(300, 0, 300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QPoint from = source->mapToGlobal(QPoint(100, 150));
    const QPoint to = target->mapToGlobal(QPoint(150, 150));
    // The press starts the drag, whose loop runs this walk to the target and the release.
    int step = 0;
    QTimer walk;
    connect(&walk, &QTimer::timeout, this, [&] {
        ++step;
        if (step <= 20) {
            const QPoint at = from + (to - from) * step / 20;
            XTestFakeMotionEvent(display, -1, at.x(), at.y(), 0);
        } else if (step == 25) {
            XTestFakeButtonEvent(display, 1, False, 0);
            walk.stop();
        }
        XFlush(display);
    });
    XTestFakeMotionEvent(display, -1, from.x(), from.y(), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    walk.start(30);

    QTRY_COMPARE_WITH_TIMEOUT(int(source->result), action, 10000);
    QCOMPARE(QFile::exists(file.fileName()), fileKept);
    if (dropArea) {
        QTRY_COMPARE(delegate.uploads.size(), 1);
        QCOMPARE(delegate.uploads[0], QUrl::fromLocalFile(file.fileName()));
    }
}

QTEST_MAIN(TestRealDrag)
#include "tst_realdrag.moc"

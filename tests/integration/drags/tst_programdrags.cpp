#include "Doubles.h"
#include "RecordingHttpServer.h"
#include "UploadTestSupport.h"
#include "XdndDragSource.h"
#include "app/AppServices.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "upload/DragDropView.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

// Drags as the programs people drag from offer them, recorded from those programs: their types,
// data and actions, played by a drag source of the test's own over the real window on a private
// X server. The upload side is the composition root's own; the display is a recording server on
// 127.0.0.2:5505 in a private network namespace. Beside the app is a window of the test's own
// that takes drops, where the user works and where a drag may be headed.
namespace {
using Offer = XdndDragSource::Offer;
const QString kDevice = QStringLiteral("127.0.0.2");

QByteArray utf16(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

QByteArray uriList(const QString& path)
{
    return QUrl::fromLocalFile(path).toEncoded() + "\r\n";
}

// The other program's window: takes whatever is dropped on it, as a copy.
class OtherWindow : public QWidget {
public:
    OtherWindow()
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("Another program"));
        setAccessibleName(QStringLiteral("Another program"));
    }
    int drops = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override
    {
        ++drops;
        e->acceptProposedAction();
    }
};

// The window that has the X server's keyboard focus (no window manager: the focus is the
// toplevel itself).
WId focusedWindow()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    WId focus = 0;
    if (!xcb_connection_has_error(c)) {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        if (reply)
            focus = WId(reply->focus);
        std::free(reply);
    }
    xcb_disconnect(c);
    return focus;
}

} // namespace

class TestProgramDrags : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dragsFromPrograms_data();
    void dragsFromPrograms();

private:
    QString m_presentation; // "Präsentation März.pdf"
    QString m_photo;        // "photo.jpg"
    QByteArray m_pngBytes;
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingHttpServer> m_device;
    std::unique_ptr<LineRecorder> m_lines;
};

void TestProgramDrags::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (runs under tests/harness/with-xvfb)");
    QVERIFY(m_dir.isValid());
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return file.fileName();
    };
    m_presentation = write(QStringLiteral("Pr\u00e4sentation M\u00e4rz.pdf"), "%PDF-1.4 deck");
    m_photo = write(QStringLiteral("photo.jpg"), QByteArray("\xFF\xD8\xFF\xE0 jpeg", 9));
    QVERIFY(!m_presentation.isEmpty() && !m_photo.isEmpty());
    m_pngBytes = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The tests close windows and carry on.
    qApp->setQuitOnLastWindowClosed(false);
}

void TestProgramDrags::init()
{
    m_device = std::make_unique<RecordingHttpServer>();
    QVERIFY2(m_device->listen(QHostAddress(kDevice), 5505), qPrintable(m_device->errorString()));
    m_device->setReply(ScriptedReply::ok("ok"));
    m_lines = std::make_unique<LineRecorder>();
}

void TestProgramDrags::cleanup()
{
    m_lines.reset();
    m_device.reset();
}

void TestProgramDrags::dragsFromPrograms_data()
{
    using Hint = DragDropView::Hint;
    QTest::addColumn<QList<Offer>>("offers");
    QTest::addColumn<QStringList>("actions"); // the first is the one proposed
    QTest::addColumn<bool>("onToOther");      // the drag goes on to the other window
    QTest::addColumn<bool>("takenOverArea");  // the area's answer while the drag is over it
    QTest::addColumn<Hint>("hint");           // what the area says then, and right after
    QTest::addColumn<QString>("sent");        // the file the display gets; empty: none
    QTest::addColumn<QString>("logged");      // a line the drop writes to the log
    QTest::addColumn<bool>("appInFront");     // after the drag, else the other window

    const QList<Offer> thunarFile{{"text/uri-list", uriList(m_presentation)}};
    const QString deck = QStringLiteral("Pr\u00e4sentation M\u00e4rz.pdf");
    const QStringList fileManager{"move", "copy", "link", "ask"};

    // Thunar and PCManFM on one filesystem propose a move and offer a copy too: a copy goes.
    QTest::newRow("Thunar: a file")
        << thunarFile << fileManager << false << true << Hint::None << deck << "" << true;
    // Shift in Thunar, PCManFM or Nautilus: a move and nothing else.
    QTest::newRow("Thunar with Shift: move only")
        << thunarFile << QStringList{"move"} << false << false << Hint::DropWithoutShift << ""
        << "" << false;
    // Dolphin's Shift-drag proposes a move but still offers a copy.
    QTest::newRow("Dolphin with Shift: a copy is offered too")
        << QList<Offer>{{"text/uri-list", uriList(m_presentation)},
                        {"text/plain", QFile::encodeName(m_presentation)}}
        << QStringList{"move", "copy", "link"} << false << true << Hint::None << deck << "" << true;
    // Firefox offers the picture's pixels as PNG, whatever the page's file, and its address.
    QTest::newRow("Firefox: a picture on a web page")
        << QList<Offer>{{"image/png", m_pngBytes},
                        {"text/uri-list", "https://example.invalid/cat.jpg\r\n"}}
        << QStringList{"copy", "move", "link"} << false << true << Hint::WebPicture << ""
        << "PNG image" << false;
    QTest::newRow("Firefox: a local JPEG shown as a page")
        << QList<Offer>{{"image/png", m_pngBytes}, {"text/uri-list", uriList(m_photo)}}
        << QStringList{"copy", "move", "link"} << false << true << Hint::WebPicture << ""
        << "PNG image" << false;
    // Chromium's link type: UTF-16, the address then the title.
    QTest::newRow("Chromium: a link")
        << QList<Offer>{{"text/x-moz-url", utf16("https://example.invalid/page\nA page")}}
        << QStringList{"copy", "link"} << false << true << Hint::WebPicture << ""
        << "URL" << false;
    QTest::newRow("Chromium: a picture on a file:// page")
        << QList<Offer>{{"text/x-moz-url",
                         utf16(QUrl::fromLocalFile(m_photo).toString() + "\nphoto.jpg")}}
        << QStringList{"copy", "link"} << false << true << Hint::None << "photo.jpg"
        << "" << true;
    QTest::newRow("a browser: selected text")
        << QList<Offer>{{"text/html", "<b>some words</b>"}, {"text/plain", "some words"}}
        << QStringList{"copy"} << false << false << Hint::FilesOnly << ""
        << "" << false;
    // On its way to the other window: the app stays behind it, before and after the drop.
    QTest::newRow("a file passing over on its way elsewhere")
        << thunarFile << fileManager << true << true << Hint::None << ""
        << "" << false;
}

void TestProgramDrags::dragsFromPrograms()
{
    using Hint = DragDropView::Hint;
    QFETCH(QList<Offer>, offers);
    QFETCH(QStringList, actions);
    QFETCH(bool, onToOther);
    QFETCH(bool, takenOverArea);
    QFETCH(Hint, hint);
    QFETCH(QString, sent);
    QFETCH(QString, logged);
    QFETCH(bool, appInFront);

    AppDoubles doubles;
    AppServices services = doubles.services();
    // The program's own upload side, as the composition root makes it.
    services.makeFileIntake = defaultAppServices().makeFileIntake;
    MainWindow window;
    Dashboard* dashboard = makeDashboard(services);
    window.setContent(dashboard);
    window.setGeometry(0, 0, 800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The user clicked Connect to open the device list, which left the focus on that button.
    window.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    auto* connect = dashboard->findChild<QPushButton*>(QStringLiteral("connectButton"));
    QVERIFY(connect && connect->isVisible());
    connect->setFocus(Qt::MouseFocusReason);

    // The user works in the other program.
    OtherWindow other;
    other.setGeometry(900, 100, 400, 300);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    QTRY_COMPARE(focusedWindow(), other.winId());

    // The pick in the list pairs the display and hides the Connect button.
    dashboard->pairWith(kDevice, QStringLiteral("7F000002"), QStringLiteral("Room"));
    QVERIFY(!connect->isVisible());
    DragDropView* area = dashboard->fileUploadView();
    QVERIFY(area->isVisible());
    auto* prompt = dashboard->findChild<QLabel*>(QStringLiteral("dragAndDropLabel"));
    QVERIFY(prompt);
    const QString invitation = prompt->text();
    const QString expectedText = hint == Hint::None ? invitation : DragDropView::hintText(hint);

    XdndDragSource source;
    QVERIFY(source.start(offers, actions));
    // The window grows to fit the paired panels, and the area moves with it: the drag goes to
    // where it has come to rest.
    QPoint overArea;
    QTRY_VERIFY([&] {
        const QPoint now = area->mapToGlobal(area->rect().center());
        return std::exchange(overArea, now) == now;
    }());
    QStringList said = source.move(overArea);
    said += source.move(overArea + QPoint(6, 4));
    QVERIFY2(!said.isEmpty(), qPrintable(source.errors()));
    QVERIFY2(XdndDragSource::accepted(said) == takenOverArea, qPrintable(said.join('\n')));
    if (takenOverArea)
        QCOMPARE(XdndDragSource::action(said), QStringLiteral("copy"));
    QCOMPARE(prompt->text(), expectedText);
    QCOMPARE(area->contents(), hint == Hint::None ? QStringLiteral("fileUploadGridActive")
                                                  : QStringLiteral("fileUploadGrid"));

    if (onToOther) {
        const QPoint overOther = other.mapToGlobal(other.rect().center());
        source.move(overOther);
        said = source.move(overOther + QPoint(3, 3));
        QVERIFY2(XdndDragSource::accepted(said), qPrintable(said.join('\n')));
        QCOMPARE(area->contents(), QStringLiteral("fileUploadGrid"));
        // Longer than the wait before the app would come up: it must not take the drop.
        QTest::qWait(1200);
        QCOMPARE(focusedWindow(), other.winId());
    }
    said = source.drop();
    const QString finished = XdndDragSource::line(said, QStringLiteral("finished "));
    if (onToOther) {
        QVERIFY2(finished.contains(QStringLiteral(" accept=1")), qPrintable(said.join('\n')));
        QCOMPARE(other.drops, 1);
    } else if (takenOverArea) {
        // Taken only when a file goes; either way never a move.
        QVERIFY2(finished.contains(sent.isEmpty() ? QStringLiteral(" accept=0")
                                                  : QStringLiteral(" accept=1 action=copy")),
                 qPrintable(said.join('\n')));
    } else {
        // The source saw the refusal and did not drop.
        QVERIFY2(!XdndDragSource::line(said, QStringLiteral("refused ")).isEmpty(),
                 qPrintable(said.join('\n')));
    }

    // What the display gets.
    if (!sent.isEmpty()) {
        QVERIFY(m_device->waitForRequests(1, 10000));
        const RecordedRequest request = m_device->requests().first();
        QCOMPARE(request.target, QByteArray("/uploadfile"));
        const QString path = sent == QLatin1String("photo.jpg") ? m_photo : m_presentation;
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(request.body.contains(file.readAll()));
        QVERIFY2(request.body.contains(sent.toUtf8()), request.body.left(400).constData());
    }
    // And which window is in front: after a drop the app took, the app, within a second or so;
    // otherwise the other program's still, well after the app's wait.
    if (appInFront) {
        QTRY_COMPARE_WITH_TIMEOUT(focusedWindow(), window.winId(), 5000);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        // The button that had the focus is gone, and no other control takes it (with its ring):
        // nobody moved there.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(!qobject_cast<QAbstractButton*>(focus),
                 focus ? qPrintable(focus->objectName()) : "");
    } else {
        QTest::qWait(1200);
        QCOMPARE(focusedWindow(), other.winId());
        QCOMPARE(QApplication::activeWindow(), &other);
    }
    if (sent.isEmpty())
        QCOMPARE(m_device->requestCount(), 0);

    // Right after the drag, the area still says why it took nothing.
    QCOMPARE(prompt->text(), onToOther ? invitation : expectedText);
    QCOMPARE(area->contents(), QStringLiteral("fileUploadGrid"));
    if (!logged.isEmpty())
        QVERIFY2(m_lines->logLines().contains(logged), qPrintable(m_lines->logLines().join('\n')));
    QVERIFY(doubles.alerts.alerts.empty());
    // No source file was ever moved or deleted.
    QVERIFY(QFile::exists(m_presentation) && QFile::exists(m_photo));
}

QTEST_MAIN(TestProgramDrags)
#include "tst_programdrags.moc"

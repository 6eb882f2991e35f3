#include "XdndDragSource.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>

// The drag source against a plain Qt drop target on a real X server: what the target sees is
// exactly what the source was told to offer.
namespace {
class Target : public QWidget {
public:
    Target() { setAcceptDrops(true); }
    bool acceptMove = false;
    QStringList formats;
    Qt::DropActions possible;
    QList<QUrl> urls;
    QByteArray firstData;
    int leaves = 0;
    int drops = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override { answer(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { answer(e); }
    void dragLeaveEvent(QDragLeaveEvent*) override { ++leaves; }
    void dropEvent(QDropEvent* e) override
    {
        ++drops;
        urls = e->mimeData()->urls();
        firstData = e->mimeData()->data(formats.value(0));
        answer(e);
    }

private:
    void answer(QDropEvent* e)
    {
        formats = e->mimeData()->formats();
        possible = e->possibleActions();
        if (possible & Qt::CopyAction) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else if (acceptMove && (possible & Qt::MoveAction)) {
            e->setDropAction(Qt::MoveAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
};
} // namespace

class TestXdndDragSource : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs an X server");
    }

    void drops_data()
    {
        QTest::addColumn<QList<XdndDragSource::Offer>>("offers");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<int>("possible");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QList<QUrl>>("urls");

        const QByteArray list = "file:///tmp/a%20b.pdf\r\n";
        const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf"));
        QTest::newRow("copy") << QList<XdndDragSource::Offer>{{"text/uri-list", list}}
                              << QStringList{"copy"} << QString() << int(Qt::CopyAction) << true
                              << QList<QUrl>{file};
        QTest::newRow("move only")
            << QList<XdndDragSource::Offer>{{"text/uri-list", list}} << QStringList{"move"}
            << QString() << int(Qt::MoveAction) << false << QList<QUrl>{};
        QTest::newRow("copy and move, move proposed")
            << QList<XdndDragSource::Offer>{{"text/uri-list", list}}
            << QStringList{"copy", "move", "link"} << QString("move")
            << int(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << true << QList<QUrl>{file};
        // More than three types go through XdndTypeList.
        QTest::newRow("four types")
            << QList<XdndDragSource::Offer>{{"text/html", "<b>x</b>"},
                                            {"text/plain", "x"},
                                            {"application/x-pellora-test", "x"},
                                            {"text/uri-list", list}}
            << QStringList{"copy"} << QString() << int(Qt::CopyAction) << true << QList<QUrl>{file};
    }

    void drops()
    {
        QFETCH(QList<XdndDragSource::Offer>, offers);
        QFETCH(QStringList, actions);
        QFETCH(QString, proposed);
        QFETCH(int, possible);
        QFETCH(bool, accepted);
        QFETCH(QList<QUrl>, urls);

        Target target;
        target.setGeometry(100, 100, 300, 200);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));

        XdndDragSource source;
        QVERIFY(source.start(offers, actions, proposed));
        const QPoint inside = target.mapToGlobal(QPoint(150, 100));
        QStringList lines = source.move(inside);
        QVERIFY2(!lines.isEmpty(), qPrintable(source.errors()));
        QVERIFY2(XdndDragSource::line(lines, "enter ").size(), qPrintable(lines.join('\n')));
        QCOMPARE(XdndDragSource::accepted(lines), accepted);
        lines = source.move(inside + QPoint(5, 5));
        QCOMPARE(int(target.possible), possible);
        QStringList types;
        for (const auto& offer : offers)
            types << offer.type;
        for (const QString& type : types)
            QVERIFY2(target.formats.contains(type), qPrintable(target.formats.join(' ')));

        lines = source.drop();
        if (accepted) {
            QVERIFY2(XdndDragSource::line(lines, "finished ").contains(" accept=1 action=copy"),
                     qPrintable(lines.join('\n')));
            QCOMPARE(target.drops, 1);
            QCOMPARE(target.urls, urls);
            QCOMPARE(target.firstData, offers.first().data);
        } else {
            // A refused drag is left, never dropped.
            QVERIFY2(XdndDragSource::line(lines, "refused ").size(), qPrintable(lines.join('\n')));
            QTest::qWait(200);
            QCOMPARE(target.drops, 0);
        }
    }

    // Chromium's URL type comes to the target as a uri-list too.
    void mozUrl()
    {
        Target target;
        target.setGeometry(100, 100, 300, 200);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        QByteArray utf16;
        for (QChar c : QStringLiteral("file:///tmp/x.jpg\nx.jpg"))
            utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        XdndDragSource source;
        QVERIFY(source.start({{"text/x-moz-url", utf16}}));
        QVERIFY(XdndDragSource::accepted(source.move(target.mapToGlobal(QPoint(10, 10)))));
        source.drop();
        QTRY_COMPARE(target.drops, 1);
        QVERIFY(target.urls.contains(QUrl::fromLocalFile(QStringLiteral("/tmp/x.jpg"))));
    }

    // Moving off the target to where no one takes drags leaves it.
    void leaves()
    {
        Target target;
        target.setGeometry(100, 100, 300, 200);
        target.show();
        QVERIFY(QTest::qWaitForWindowExposed(&target));
        XdndDragSource source;
        QVERIFY(source.start({{"text/uri-list", "file:///tmp/x\r\n"}}));
        source.move(target.mapToGlobal(QPoint(10, 10)));
        const QStringList lines = source.move(QPoint(1000, 700));
        QVERIFY2(lines.contains("none") && XdndDragSource::line(lines, "left ").size(),
                 qPrintable(lines.join('\n')));
        QTRY_COMPARE(target.leaves, 1);
        QCOMPARE(target.drops, 0);
    }
};

QTEST_MAIN(TestXdndDragSource)
#include "tst_xdnddragsource.moc"

#include "toolkit/Popover.h"

#include <QCursor>
#include <QTest>

// Where a popover goes next to its anchor. Screen 0,0 1000x800; popover 300x200.
class TestPopover : public QObject {
    Q_OBJECT
private slots:
    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<Qt::Edge>("preferred");
        QTest::addColumn<Qt::Edge>("edge");
        QTest::addColumn<QRect>("placed");

        QTest::newRow("room above: the preferred top edge")
            << QRect(480, 400, 40, 40) << Qt::TopEdge << Qt::TopEdge << QRect(350, 194, 300, 200);
        QTest::newRow("no room above: flips below")
            << QRect(480, 20, 40, 40) << Qt::TopEdge << Qt::BottomEdge << QRect(350, 66, 300, 200);
        QTest::newRow("near the right side: slides left, keeps its edge")
            << QRect(940, 400, 40, 40) << Qt::TopEdge << Qt::TopEdge << QRect(700, 194, 300, 200);
        QTest::newRow("no room on either side: stays on the screen")
            << QRect(480, 100, 40, 640) << Qt::TopEdge << Qt::TopEdge << QRect(350, 0, 300, 200);
    }

    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(Qt::Edge, preferred);
        Qt::Edge edge{};
        const QRect placed =
            Popover::placement(QSize(300, 200), anchor, QRect(0, 0, 1000, 800), preferred, &edge);
        QTEST(edge, "edge");
        QTEST(placed, "placed");
    }

    void controllerIsWrappedOnceAndKeepsItsOwner()
    {
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        auto* anchor = new QWidget(&owner);
        anchor->setGeometry(300, 10, 40, 40);
        anchor->show();
        QPointer<QWidget> controller = new QWidget(&owner);
        controller->setMinimumSize(120, 80);

        Popover* first = Popover::present(controller, anchor->rect(), anchor, Qt::TopEdge);
        first->close();
        Popover* second = Popover::present(controller, anchor->rect(), anchor, Qt::TopEdge);
        QCOMPARE(second, first);
        QCOMPARE(Popover::of(controller), first);
        QCOMPARE(first->parentWidget(), &owner);
        QVERIFY(first->isVisible());
        QVERIFY(first->windowFlags() & Qt::Popup);
        second->close();
        QVERIFY(controller); // closing keeps the controller
    }

    // The popup holds the pointer while it is open, so the anchor hears no Leave: closing it
    // clears the anchor's hover look when the pointer is elsewhere by then, and only then.
    void anchorHoverFollowsThePointerAtClose_data()
    {
        QTest::addColumn<bool>("pointerStaysOnAnchor");
        QTest::newRow("pointer moved away") << false;
        QTest::newRow("pointer still on the anchor") << true;
    }
    void anchorHoverFollowsThePointerAtClose()
    {
        QFETCH(bool, pointerStaysOnAnchor);
        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        auto* anchor = new QWidget(&owner);
        anchor->setGeometry(300, 100, 40, 40);
        anchor->show();
        auto* controller = new QWidget(&owner);
        controller->setMinimumSize(120, 80);

        QCursor::setPos(anchor->mapToGlobal(QPoint(20, 20)));
        anchor->setAttribute(Qt::WA_UnderMouse);
        Popover* popover = Popover::present(controller, anchor->rect(), anchor, Qt::TopEdge);
        if (!pointerStaysOnAnchor)
            QCursor::setPos(popover->mapToGlobal(QPoint(10, 10)));
        popover->close();
        QCOMPARE(anchor->testAttribute(Qt::WA_UnderMouse), pointerStaysOnAnchor);
    }
};

QTEST_MAIN(TestPopover)
#include "tst_popover.moc"

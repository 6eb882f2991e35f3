#include "app/MaskingView.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
// A view behind the overlay that counts the presses reaching it.
class PressCounter : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A window with a press counter behind a masking view that holds a button directly, a plain
// subview with a button of its own, and a label.
struct Fixture {
    QWidget window;
    PressCounter* behind = new PressCounter(&window);
    MaskingView* mask = new MaskingView(&window);
    QPushButton* direct = new QPushButton(u"Direct"_s, mask);
    QWidget* plain = new QWidget(mask);
    QPushButton* nested = new QPushButton(u"Nested"_s, plain);
    QLabel* label = new QLabel(u"Label"_s, mask);

    Fixture()
    {
        window.resize(400, 300);
        behind->setGeometry(0, 0, 400, 300);
        mask->setGeometry(50, 50, 300, 200);
        direct->setGeometry(10, 10, 100, 30);
        plain->setGeometry(10, 60, 150, 60);
        nested->setGeometry(10, 10, 100, 30);
        label->setGeometry(10, 140, 100, 20);
    }
    bool showAndDraw()
    {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        mask->repaint();
        return true;
    }
    // An empty part of the masking view, in window coordinates.
    QPoint emptySpot() const { return mask->geometry().topLeft() + QPoint(250, 150); }
};
} // namespace

class TestMaskingView : public QObject {
    Q_OBJECT
private slots:
    // The "Mouse down" line is checked below, whatever logging rules the environment sets.
    void initTestCase()
    {
        static QLoggingCategory::CategoryFilter previous = nullptr;
        previous = QLoggingCategory::installFilter([](QLoggingCategory* category) {
            if (previous)
                previous(category);
            if (qstrcmp(category->categoryName(), "pellora.app") == 0)
                category->setEnabled(QtInfoMsg, true);
        });
    }

    void drawingDisablesOnlyDirectControls()
    {
        Fixture f;
        QVERIFY(f.direct->isEnabled());
        QVERIFY(f.showAndDraw());
        QVERIFY(!f.direct->isEnabled());
        QVERIFY(f.nested->isEnabled());
        QVERIFY(f.plain->isEnabled());
        QVERIFY(f.label->isEnabled());

        f.mask->enableSubViews();
        QVERIFY(f.direct->isEnabled());
        // The next draw disables it again.
        f.mask->repaint();
        QVERIFY(!f.direct->isEnabled());
    }

    void hitTesting_data()
    {
        QTest::addColumn<bool>("maskEnabled");
        QTest::addColumn<bool>("reachesBehind");
        QTest::newRow("mask off: the view swallows the press") << false << false;
        QTest::newRow("mask on: the press goes to the view behind") << true << true;
    }

    void hitTesting()
    {
        QFETCH(bool, maskEnabled);
        QFETCH(bool, reachesBehind);
        Fixture f;
        f.mask->setMaskEnabled(maskEnabled);
        QVERIFY(f.showAndDraw());

        QCOMPARE(f.mask->hitTest(f.emptySpot()), maskEnabled ? nullptr : f.mask);
        const QPoint onNested = f.nested->mapTo(&f.window, QPoint(5, 5));
        QCOMPARE(f.mask->hitTest(onNested), maskEnabled ? nullptr : f.nested);
        QCOMPARE(f.mask->hitTest(QPoint(5, 5)), nullptr); // outside the view

        if (!reachesBehind)
            QTest::ignoreMessage(QtInfoMsg, "Mouse down");
        QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, f.emptySpot());
        QCOMPARE(f.behind->presses, reachesBehind ? 1 : 0);
    }
};

QTEST_MAIN(TestMaskingView)
#include "tst_masking_view.moc"

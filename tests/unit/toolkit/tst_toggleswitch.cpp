#include "toolkit/ToggleSwitch.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void drag(ToggleSwitch* s, int fromX, int toX)
{
    const int y = s->height() / 2;
    sendMouse(s, QEvent::MouseButtonPress, {fromX, y}, Qt::LeftButton);
    for (int x = fromX; x != toX; x += (toX > fromX ? 2 : -2))
        sendMouse(s, QEvent::MouseMove, {x, y}, Qt::LeftButton);
    sendMouse(s, QEvent::MouseMove, {toX, y}, Qt::LeftButton);
    sendMouse(s, QEvent::MouseButtonRelease, {toX, y}, Qt::NoButton);
}
} // namespace

class TestToggleSwitch : public QObject {
    Q_OBJECT
private slots:
    void userChangesSendTheAction_data()
    {
        QTest::addColumn<bool>("startOn");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("endOn");
        QTest::addColumn<int>("actions");

        QTest::newRow("click turns on") << false << "click" << true << 1;
        QTest::newRow("click turns off") << true << "click" << false << 1;
        QTest::newRow("space turns on") << false << "space" << true << 1;
        QTest::newRow("right arrow turns on") << false << "right" << true << 1;
        QTest::newRow("left arrow when off does nothing") << false << "left" << false << 0;
        QTest::newRow("drag to the on side") << false << "drag-on" << true << 1;
        QTest::newRow("drag to the off side") << true << "drag-off" << false << 1;
        QTest::newRow("drag that returns does nothing") << false << "drag-back" << false << 0;
    }

    void userChangesSendTheAction()
    {
        QFETCH(bool, startOn);
        QFETCH(QString, gesture);
        ToggleSwitch s;
        s.setChecked(startOn);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QSignalSpy actions(&s, &QAbstractButton::clicked);

        const int w = s.width();
        if (gesture == QLatin1String("click"))
            QTest::mouseClick(&s, Qt::LeftButton);
        else if (gesture == QLatin1String("space"))
            QTest::keyClick(&s, Qt::Key_Space);
        else if (gesture == QLatin1String("right"))
            QTest::keyClick(&s, Qt::Key_Right);
        else if (gesture == QLatin1String("left"))
            QTest::keyClick(&s, Qt::Key_Left);
        else if (gesture == QLatin1String("drag-on"))
            drag(&s, 4, w - 2);
        else if (gesture == QLatin1String("drag-off"))
            drag(&s, w - 4, 2);
        else if (gesture == QLatin1String("drag-back"))
            drag(&s, 4, 12), drag(&s, 12, 4);

        QTEST(s.isChecked(), "endOn");
        QTEST(int(actions.count()), "actions");
        for (const auto& args : actions)
            QCOMPARE(args.at(0).toBool(), s.isChecked());
    }

    void settingFromCodeSendsNoAction()
    {
        ToggleSwitch s;
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QSignalSpy actions(&s, &QAbstractButton::clicked);
        QSignalSpy toggled(&s, &QAbstractButton::toggled);
        s.setChecked(true);
        s.setChecked(false);
        QCOMPARE(actions.count(), 0);
        QCOMPARE(toggled.count(), 2);
        QTRY_COMPARE(s.knobPosition(), 0.0);
    }

    void disabledSwitchIgnoresTheUser()
    {
        ToggleSwitch s;
        s.setEnabled(false);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QSignalSpy actions(&s, &QAbstractButton::clicked);
        QTest::mouseClick(&s, Qt::LeftButton);
        drag(&s, 4, s.width() - 2);
        QVERIFY(!s.isChecked());
        QCOMPARE(actions.count(), 0);
    }
};

QTEST_MAIN(TestToggleSwitch)
#include "tst_toggleswitch.moc"

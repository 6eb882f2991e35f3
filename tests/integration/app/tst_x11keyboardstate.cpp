// The window's own X connection, on a real X server (Xvfb): after the narrowing, clicks on the
// desktop (as the touch path makes them, through XTEST) no longer reach it as keyboard-state
// events, while modifier changes still do, since Qt reads its modifiers from them.
#include "app/X11KeyboardState.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTest>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// The header names a field `explicit`, a C++ keyword.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

namespace {

// Counts the keyboard-state events Qt's connection receives, by what changed.
class StateEventCounter final : public QAbstractNativeEventFilter {
public:
    explicit StateEventCounter(uint8_t xkbFirstEvent) : m_firstEvent(xkbFirstEvent) {}
    int buttonChanges = 0;
    int modifierChanges = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != m_firstEvent || event->pad0 != XCB_XKB_STATE_NOTIFY)
            return false;
        const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        buttonChanges += (state->changed & XCB_XKB_STATE_PART_POINTER_BUTTONS) != 0;
        modifierChanges += (state->changed & XCB_XKB_STATE_PART_MODIFIER_BASE) != 0;
        return false;
    }

private:
    uint8_t m_firstEvent;
};

} // namespace

class TestX11KeyboardState : public QObject {
    Q_OBJECT
private slots:
    void clicksStopReachingTheWindowModifiersStillDo()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        const xcb_query_extension_reply_t* xkb =
            xcb_get_extension_data(x11->connection(), &xcb_xkb_id);
        QVERIFY(xkb && xkb->present);
        StateEventCounter counter(xkb->first_event);
        qApp->installNativeEventFilter(&counter);

        // The test's own connection plays the touch path's.
        Display* touch = XOpenDisplay(nullptr);
        QVERIFY(touch);
        const KeyCode shift = XKeysymToKeycode(touch, XK_Shift_L);
        QVERIFY(shift != 0);
        const auto click = [touch] {
            XTestFakeButtonEvent(touch, Button1, True, CurrentTime);
            XTestFakeButtonEvent(touch, Button1, False, CurrentTime);
            XFlush(touch);
        };
        // Events come in order: once Shift's change has arrived, any click's would have too.
        const auto shiftAndWait = [&] {
            const int before = counter.modifierChanges;
            XTestFakeKeyEvent(touch, shift, True, CurrentTime);
            XTestFakeKeyEvent(touch, shift, False, CurrentTime);
            XFlush(touch);
            QTRY_VERIFY(counter.modifierChanges >= before + 2);
        };

        // As Qt selects them, each press and each release is an event of its own.
        click();
        shiftAndWait();
        QVERIFY(counter.buttonChanges >= 2);

        ignorePointerButtonsInKeyboardState();
        counter.buttonChanges = 0;
        for (int i = 0; i < 10; ++i)
            click();
        shiftAndWait();
        QCOMPARE(counter.buttonChanges, 0);

        qApp->removeNativeEventFilter(&counter);
        XCloseDisplay(touch);
    }
};

QTEST_MAIN(TestX11KeyboardState)
#include "tst_x11keyboardstate.moc"

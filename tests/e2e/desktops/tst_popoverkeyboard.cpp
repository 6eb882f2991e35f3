// A keyboard user on a Wayland desktop: keys typed through the compositor (sway: a virtual
// keyboard through wtype; GNOME: mutter's own remote-desktop keyboard) open the settings popover
// from its icon, move the focus inside it and close it again. On Wayland the popover does not
// ask to be activated, so this is the proof that the keyboard still reaches it.
#include "Doubles.h"
#include "app/AppServices.h"
#include "app/Dashboard.h"
#include "app/DashboardWiring.h"
#include "app/MainWindow.h"
#include "toolkit/Popover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// A key as wtype names it and as its X keysym.
struct Key {
    const char* name;
    quint32 keysym;
};
constexpr Key kSpace{"space", 0x20}, kTab{"Tab", 0xff09}, kEscape{"Escape", 0xff1b},
    kShift{"Shift_L", 0xffe1};

// Keys typed on the desktop's seat, as the user's keyboard would.
class DesktopKeyboard {
public:
    // Empty when ready, else why not.
    QString open()
    {
        if (!qEnvironmentVariableIsEmpty("SWAYSOCK")) {
            if (QStandardPaths::findExecutable(QStringLiteral("wtype")).isEmpty())
                return QStringLiteral("wtype is not installed");
            m_wtype = true;
            // Each wtype is a keyboard of its own that goes when it ends; a seat left with no
            // keyboard takes the window's away, so one stays for the whole test.
            m_held.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("600000")});
            return m_held.waitForStarted() ? QString() : QStringLiteral("wtype did not start");
        }
        const QDBusMessage created =
            call(QStringLiteral("/org/gnome/Mutter/RemoteDesktop"),
                 QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession"));
        if (created.type() == QDBusMessage::ErrorMessage || created.arguments().isEmpty())
            return QStringLiteral("no desktop keyboard: ") + created.errorMessage();
        m_session = created.arguments().constFirst().value<QDBusObjectPath>().path();
        const QDBusMessage started = sessionCall(QStringLiteral("Start"));
        if (started.type() == QDBusMessage::ErrorMessage)
            return QStringLiteral("the remote-desktop session did not start: ") +
                   started.errorMessage();
        return {};
    }

    bool type(Key key)
    {
        if (m_wtype)
            return QProcess::execute(QStringLiteral("wtype"),
                                     {QStringLiteral("-k"), QLatin1String(key.name)}) == 0;
        for (const bool pressed : {true, false}) {
            const QDBusMessage r =
                sessionCall(QStringLiteral("NotifyKeyboardKeysym"), {key.keysym, pressed});
            if (r.type() == QDBusMessage::ErrorMessage) {
                qWarning().noquote() << r.errorMessage();
                return false;
            }
        }
        return true;
    }

    ~DesktopKeyboard()
    {
        m_held.kill();
        m_held.waitForFinished();
        if (!m_session.isEmpty())
            sessionCall(QStringLiteral("Stop"));
    }

private:
    // Plain method calls: an interface object would introspect the service first, and Qt keeps
    // what it builds from that until the process ends.
    static QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Mutter.RemoteDesktop"), path, interface, method);
        m.setArguments(arguments);
        return QDBusConnection::sessionBus().call(m);
    }
    QDBusMessage sessionCall(const QString& method, const QVariantList& arguments = {}) const
    {
        return call(m_session, QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session"), method,
                    arguments);
    }

    bool m_wtype = false;
    QProcess m_held;
    QString m_session;
};

// Notes the widget the presses of one key reach.
class KeyWatch final : public QObject {
public:
    explicit KeyWatch(int key) : m_key(key) { qApp->installEventFilter(this); }
    QPointer<QWidget> lastReceiver;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && o->isWidgetType() &&
            static_cast<QKeyEvent*>(e)->key() == m_key)
            lastReceiver = static_cast<QWidget*>(o);
        return false;
    }

private:
    int m_key;
};

} // namespace

class TestPopoverKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void theSettingsPopoverOpensTakesTabAndClosesByKeyboard();

private:
    bool keyboardAt(const QWidget* container);
    Popover* settingsPopover() const
    {
        return Popover::of(m_dashboard ? m_dashboard->settingsPanel() : nullptr);
    }
    static bool inside(const QWidget* w, const QWidget* container)
    {
        return w && container && (w == container || container->isAncestorOf(w));
    }

    DesktopKeyboard m_keyboard;
    std::unique_ptr<AppDoubles> m_doubles;
    std::unique_ptr<MainWindow> m_window;
    Dashboard* m_dashboard = nullptr;
};

void TestPopoverKeyboard::initTestCase()
{
    if (const QString why = m_keyboard.open(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_doubles = std::make_unique<AppDoubles>();
    AppServices services = m_doubles->services();
    services.touchScreens = defaultAppServices().touchScreens;
    m_dashboard = makeDashboard(services);
    QVERIFY(m_dashboard);
    m_window = std::make_unique<MainWindow>();
    m_window->setContent(m_dashboard);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(m_window->isActiveWindow());
    // A headless seat gets its keyboard with the first key of a virtual one, and the window
    // binds it only then: keys before that reach nobody.
    QVERIFY2(keyboardAt(m_window.get()), "no key typed on the desktop reached the window");
}

// Waits until the keys typed on the desktop reach a widget in `container`, as a user who looks
// before typing would: Shift, which does nothing here, is typed until its press arrives there.
bool TestPopoverKeyboard::keyboardAt(const QWidget* container)
{
    KeyWatch shift(Qt::Key_Shift);
    for (int i = 0; i < 20; ++i) {
        if (!m_keyboard.type(kShift))
            return false;
        QTest::qWait(50);
        if (inside(shift.lastReceiver, container))
            return true;
    }
    return false;
}

void TestPopoverKeyboard::cleanupTestCase()
{
    m_window.reset();
    m_doubles.reset();
}

// Round after round, as a user who opens and closes it quickly would.
void TestPopoverKeyboard::theSettingsPopoverOpensTakesTabAndClosesByKeyboard()
{
    auto* icon = m_dashboard->findChild<QAbstractButton*>(QStringLiteral("settingsIcon"));
    QVERIFY(icon);
    for (int round = 0; round < 5; ++round) {
        icon->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), icon);

        QVERIFY(m_keyboard.type(kSpace));
        QTRY_VERIFY_WITH_TIMEOUT(settingsPopover() && settingsPopover()->isVisible(), 5000);
        Popover* popover = settingsPopover();
        // The user types on once it shows: a key before the compositor maps the popup ends
        // its grab on GNOME.
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        QVERIFY2(keyboardAt(popover), "the keys do not reach the popover");
        QTRY_VERIFY2(inside(QApplication::focusWidget(), popover),
                     "the focus did not move into the popover");

        const QWidget* first = QApplication::focusWidget();
        QVERIFY(m_keyboard.type(kTab));
        QTRY_VERIFY2(QApplication::focusWidget() != first, "Tab did not reach the popover");
        QVERIFY2(inside(QApplication::focusWidget(), popover), "Tab left the popover");

        QVERIFY(m_keyboard.type(kEscape));
        QTRY_VERIFY2(!popover->isVisible(), "Escape did not close the popover");
        QVERIFY2(keyboardAt(m_window.get()), "the keyboard did not come back to the window");
    }
}

QTEST_MAIN(TestPopoverKeyboard)
#include "tst_popoverkeyboard.moc"

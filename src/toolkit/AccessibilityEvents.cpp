// The Accessibility module's side that follows events: Return and Enter on buttons, the
// announcements, and the focus given back after a dialog or kept in an area.
#include "toolkit/Accessibility.h"
#include "toolkit/AccessibilityInternal.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace {
const char* const kAnnouncementProperty = "accessibleAnnouncement";

// A button whose Return Qt already handles: any button in a dialog, where Return belongs to the
// dialog's default button, and a default or auto-default push button, which clicks itself.
bool returnIsQtsOwn(const QAbstractButton* button)
{
    if (qobject_cast<const QDialog*>(button->window()))
        return true;
    const auto* push = qobject_cast<const QPushButton*>(button);
    return push && (push->autoDefault() || push->isDefault());
}

class KeyFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(object);
        if (!button || !button->hasFocus() || !button->isEnabled() || returnIsQtsOwn(button))
            return false;
        // As Space does: the button shows pressed for a moment, then clicks.
        if (!key->isAutoRepeat())
            button->animateClick();
        return true;
    }
};

// Spoken when it becomes showing; its name is the text.
class AnnouncementAccessible final : public QAccessibleWidget {
public:
    explicit AnnouncementAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? widget()->accessibleName() : QString();
    }
};

void tellActive(QWidget* window, QWidget* focus)
{
    // Qt says these only for a change it saw itself; after a dialog closes the window can be
    // active again without one, and a screen reader then keeps it inactive and says nothing.
    QAccessible::State active;
    active.active = true;
    QAccessibleStateChangeEvent activated(window, active);
    QAccessible::updateAccessibility(&activated);
    QAccessibleEvent focused(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
}

// Gives the focus back to a control once its window is active again, then goes.
class FocusRestorer final : public QObject {
public:
    explicit FocusRestorer(QWidget* control) : QObject(control), m_control(control)
    {
        QWidget* window = control->window();
        window->installEventFilter(this);
        // Long enough for a window manager to activate it; a window never activated keeps its
        // focus widget for when it is.
        QTimer::singleShot(3000, this, [this] { deleteLater(); });
        if (!window->isActiveWindow())
            window->activateWindow();
        restoreIfActive();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            QTimer::singleShot(0, this, [this] { restoreIfActive(); });
        return false;
    }

private:
    void restoreIfActive()
    {
        if (m_done || !m_control->window()->isActiveWindow())
            return;
        m_done = true;
        if (m_control->isVisible() && m_control->isEnabled())
            m_control->setFocus(Qt::ActiveWindowFocusReason);
        if (QWidget* focus = QApplication::focusWidget())
            tellActive(m_control->window(), focus);
        deleteLater();
    }

    QWidget* m_control;
    bool m_done = false;
};

bool inside(const QWidget* widget, const QWidget* container)
{
    return widget == container || container->isAncestorOf(widget);
}
} // namespace

void Accessibility::installEventFilter()
{
    qApp->installEventFilter(new KeyFilter(qApp));
}

bool Accessibility::isAnnouncement(const QWidget* widget)
{
    return widget->property(kAnnouncementProperty).toBool();
}

QAccessibleInterface* Accessibility::makeAnnouncementInterface(QWidget* widget)
{
    return new AnnouncementAccessible(widget);
}

QWidget* Accessibility::announcementOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    for (QObject* child : window->children()) {
        if (child->isWidgetType() && isAnnouncement(static_cast<QWidget*>(child)))
            return static_cast<QWidget*>(child);
    }
    return nullptr;
}

void Accessibility::announce(QWidget* context, const QString& text)
{
    if (!context || text.isEmpty())
        return;
    QWidget* window = context->window();
    QWidget* node = announcementOf(window);
    if (!node) {
        // A pixel in the corner that draws nothing and lets the mouse through: a screen reader
        // speaks a notification as it starts showing, and skips what has no place on screen.
        node = new QWidget(window);
        node->setProperty(kAnnouncementProperty, true);
        node->setAttribute(Qt::WA_TransparentForMouseEvents);
        node->setFocusPolicy(Qt::NoFocus);
        node->setGeometry(0, 0, 1, 1);
    }
    node->hide();
    node->setAccessibleName(text);
    node->show();
}

Accessibility::FocusReturn::FocusReturn() : m_widget(QApplication::focusWidget()) {}

Accessibility::FocusReturn::~FocusReturn()
{
    // Later: the dialog's own window has to be gone before the control's can be active.
    if (QWidget* control = m_widget)
        QTimer::singleShot(0, control, [control] { new FocusRestorer(control); });
}

void Accessibility::keepFocusIn(QWidget* area, QWidget* leaving)
{
    QWidget* focus = QApplication::focusWidget();
    if (!area || !leaving || !focus || !inside(focus, leaving))
        return;
    for (QWidget* w = focus->nextInFocusChain(); w && w != focus; w = w->nextInFocusChain()) {
        if (area->isAncestorOf(w) && !inside(w, leaving) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

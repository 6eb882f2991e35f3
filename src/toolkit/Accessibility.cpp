#include "toolkit/Accessibility.h"

#include "toolkit/AccessibilityInternal.h"
#include "toolkit/Popover.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QPointer>

namespace {
const char* const kDecorativeProperty = "accessibleDecorative";

// A label with neither text nor picture (a message not shown yet) says nothing either.
bool saysNothing(const QWidget* widget)
{
    const auto* label = qobject_cast<const QLabel*>(widget);
    return label && label->text().isEmpty() && label->pixmap().isNull() &&
           label->accessibleName().isEmpty();
}

// A container (any plain QWidget) whose children leave out decorative widgets and empty labels. A
// window also counts the popovers anchored in it as its last children.
class ContainerAccessible final : public QAccessibleWidget {
public:
    explicit ContainerAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    // Asked each time: a controller is made as a window of its own, then put into one.
    QAccessible::Role role() const override
    {
        return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
    }

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QObject*> list = children();
        return index >= 0 && index < list.size()
                   ? QAccessible::queryAccessibleInterface(list[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(children().indexOf(child->object())) : -1;
    }

private:
    QList<QObject*> children() const
    {
        QList<QObject*> list;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // As Qt's own list (no windows, no focus frames; hidden ones stay, as not showing),
            // without the decorative pictures.
            if (!w || w->isWindow() || Accessibility::isDecorative(w) || saysNothing(w) ||
                w->inherits("QFocusFrame"))
                continue;
            list.append(w);
        }
        if (widget()->isWindow()) {
            for (Popover* popover : Popover::shownIn(widget()))
                list.append(popover);
        }
        return list;
    }
};

// A popover: a window whose accessible parent is the window of its anchor, so walking the tree
// down from the application reaches it.
class PopoverAccessible final : public QAccessibleWidget {
public:
    explicit PopoverAccessible(Popover* popover) : QAccessibleWidget(popover, QAccessible::Window)
    {
    }

    QAccessibleInterface* parent() const override
    {
        auto* popover = static_cast<Popover*>(widget());
        if (QWidget* anchor = popover->anchorView())
            return QAccessible::queryAccessibleInterface(anchor->window());
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            auto* popover = static_cast<Popover*>(widget());
            if (QWidget* controller = popover->controller();
                controller && !controller->accessibleName().isEmpty())
                return controller->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
};

// A button. Qt's own interface toggles a checkable button's state without its clicked(), so
// the app's handler never ran (the touch switch flipped, and nothing was sent); here every
// action is a click, as from the mouse or the keyboard. Whether it is checkable is asked each
// time, since the interface may be made before a form's set-up makes it so. A checkable one
// reads as a check box, as Qt's own do: AT-SPI carries the checked state for that role.
class ButtonAccessible final : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button) {}

    QAccessible::Role role() const override
    {
        return button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = button()->text().remove(QLatin1Char('&'));
        return text;
    }
    QStringList actionNames() const override
    {
        QStringList names{pressAction()};
        if (button()->isCheckable())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction() || action == toggleAction()) {
            // Queued, so the screen reader's call returns first: the click may open a modal
            // dialog, and the call would wait for it to close. Qt's own buttons do the same.
            QMetaObject::invokeMethod(
                button(),
                [b = QPointer<QAbstractButton>(button())] {
                    if (b && b->isEnabled())
                        b->click();
                },
                Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("Popover"))
        return new PopoverAccessible(static_cast<Popover*>(widget));
    // Push buttons and the app's own buttons; tool buttons, check boxes and radio buttons keep
    // Qt's interfaces, which are asked for their own class names first.
    if (auto* button = qobject_cast<QAbstractButton*>(widget);
        button && (className == QLatin1String("QAbstractButton") ||
                   className == QLatin1String("QPushButton")))
        return new ButtonAccessible(button);
    if (className == QLatin1String("QWidget") && Accessibility::isAnnouncement(widget))
        return Accessibility::makeAnnouncementInterface(widget);
    // Every plain widget: its interface is made as it is created, before a form adds the
    // children it holds and marks the decorative ones, so which children count is asked each
    // time. Otherwise the same as Qt's own.
    if (className == QLatin1String("QWidget"))
        return new ContainerAccessible(widget);
    return nullptr;
}
} // namespace

void Accessibility::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    Accessibility::installEventFilter();
}

void Accessibility::setDecorative(QWidget* widget, bool decorative)
{
    widget->setProperty(kDecorativeProperty, decorative);
}

bool Accessibility::isDecorative(const QWidget* widget)
{
    return widget->property(kDecorativeProperty).toBool();
}

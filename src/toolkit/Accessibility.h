#pragma once

#include <QPointer>
#include <QString>

class QWidget;

// What screen readers and GUI tests see of the app's widgets beyond Qt's own interfaces:
// - a button's accessibility actions (Press, Toggle) answer at once and click right after, so
//   they reach the same handler as the mouse and the keyboard, instead of flipping the state
//   behind it, and a click that opens a modal dialog never holds up the screen reader's call;
// - Return and Enter click the focused button, as Space does (buttons in dialogs keep Qt's
//   default-button rule);
// - a popover is a child of the window its anchor sits in (Qt leaves popup windows out of the
//   application's tree), named after its controller;
// - widgets marked decorative are left out of the tree.
// Call once the QApplication exists, before the first window is shown.
namespace Accessibility {
void install();

// Leaves a picture that says nothing (art, an arrow beside its own text) out of the tree. The
// same as the dynamic property "accessibleDecorative" set to true, e.g. in a Designer form.
void setDecorative(QWidget* widget, bool decorative = true);
bool isDecorative(const QWidget* widget);

// Says `text` once to screen readers, as a notification of the window `context` sits in: a
// status that changed where the user is not looking (a label's new text alone is not spoken).
// The last one stays readable in the window's tree until the next replaces it.
void announce(QWidget* context, const QString& text);
// The window's notification, or nullptr before its first announcement (for tests).
QWidget* announcementOf(const QWidget* window);

// While alive, remembers which control has the focus; when it goes (the dialog that control
// opened has closed, whichever dialog it was), activates that control's window again, gives the
// control the focus back and tells screen readers so.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> m_widget;
};

// Before `leaving` is hidden or removed: if it holds the focus, the focus moves to the next
// control inside `area` that stays (round to the area's first if none follows), so it never
// jumps out of the area, nor stays on a hidden control.
void keepFocusIn(QWidget* area, QWidget* leaving);
} // namespace Accessibility

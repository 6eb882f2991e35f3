#pragma once

class QWidget;

// What screen readers and GUI tests see of the app's widgets beyond Qt's own interfaces:
// - a button's accessibility actions (Press, Toggle) run click(), so they reach the
//   same handler as the mouse and the keyboard, instead of flipping the state behind it;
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
} // namespace Accessibility

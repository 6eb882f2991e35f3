#pragma once

class QAccessibleInterface;
class QWidget;

// Between the two halves of the Accessibility module: the interfaces (Accessibility.cpp) and
// what follows events (AccessibilityEvents.cpp).
namespace Accessibility {
// Return and Enter on buttons.
void installEventFilter();
// The node announce() shows: a notification whose name is the text.
bool isAnnouncement(const QWidget* widget);
QAccessibleInterface* makeAnnouncementInterface(QWidget* widget);
} // namespace Accessibility

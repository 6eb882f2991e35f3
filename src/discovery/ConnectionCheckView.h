#pragma once

#include "netcheck/ConnectionCheck.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// "Check connection" under the device list: the button asks for the checks (the dashboard runs
// them off the window's thread), and each finding shows as a line of its own, marked as fine or
// as a problem, until the next check. The findings scroll in a box of their own, so the list
// above keeps its room in the popover.
class ConnectionCheckView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFindingsHeight = 200;

    explicit ConnectionCheckView(QWidget* parent = nullptr);

    QPushButton* checkButton() const { return m_button; }
    // The findings shown, one label each, in order.
    QList<QLabel*> findingLabels() const;

    // The checks run: the button waits, the findings make way for a line that says so.
    void showRunning();
    void showFindings(const QList<CheckResult>& findings);

signals:
    void checkRequested();

private:
    void clearFindings();

    QPushButton* m_button = nullptr;
    QLabel* m_running = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_findings = nullptr;
};

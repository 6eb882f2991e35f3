#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// "Add by address…" under the device list, for networks that carry no multicast DNS: the button
// opens a field for a dotted IPv4 address; Return or "Add" hands the text on, and a refusal is
// shown under the field until the text changes.
class AddByAddressView final : public QWidget {
    Q_OBJECT
public:
    explicit AddByAddressView(QWidget* parent = nullptr);

    QPushButton* openButton() const { return m_open; }
    QLineEdit* addressField() const { return m_field; }
    QPushButton* addButton() const { return m_add; }
    QLabel* problemLabel() const { return m_problem; }

    // Shows why the address was not added; keeps the field open.
    void showProblem(const QString& text);
    // Takes a hint down that no longer holds.
    void clearProblem();
    // The address was added: the field closes.
    void close();

signals:
    void addressEntered(const QString& text);
    // The hint under the field went (the text changed, or it was cleared).
    void problemCleared();

private:
    void open();

    QPushButton* m_open = nullptr;
    QWidget* m_editor = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_problem = nullptr;
};

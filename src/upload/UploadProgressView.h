#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

// One row per running upload: the file's name, a progress bar, how far it has got ("42% of
// 3.1 MB") and a Cancel button. Below them, a short message confirms the last upload that
// finished. Hidden while it shows neither.
class UploadProgressView : public QWidget {
    Q_OBJECT
public:
    explicit UploadProgressView(QWidget* parent = nullptr);

    // Adds a row for a file of `fileSize` bytes and returns its key. Cancel removes the row at
    // once, then runs `onCancel`.
    int addUpload(const QString& fileName, qint64 fileSize, std::function<void()> onCancel = {});
    void setProgress(int key, qint64 sent, qint64 total);
    void removeUpload(int key);

    // Shows `text` below the rows for `messageDuration`, replacing the message shown before.
    void showMessage(const QString& text);
    std::chrono::milliseconds messageDuration{6000};

    // The control the rows come after in tab order (the area's own last one, when none is said).
    void setRowsFollow(QWidget* control) { m_rowsFollow = control; }

    int rowCount() const { return int(m_rows.size()); }
    QSize sizeHint() const override;
    // For tests and accessibility checks.
    QLabel* nameLabel(int key) const;
    QProgressBar* progressBar(int key) const;
    QLabel* statusLabel(int key) const;
    QPushButton* cancelButton(int key) const;
    // The message, or nullptr while none is shown.
    QLabel* messageLabel() const;

    // "42% of 3.1 MB": whole percents, rounded down, so 100% means all of it.
    static QString statusText(qint64 sent, qint64 total, qint64 fileSize);

signals:
    void rowsChanged();
    // A row came for `fileName`, or went (finished, failed or cancelled): what the view holds,
    // whether or not it is showing at that moment.
    void uploadAdded(int key, const QString& fileName);
    void uploadRemoved(int key);

private:
    struct Row {
        QWidget* widget;
        QLabel* name;
        QProgressBar* bar;
        QLabel* status;
        QPushButton* cancel;
        qint64 fileSize;
    };
    void updateVisibility();
    // The last control of the area this view sits in, outside it: the first row follows it.
    QWidget* lastControlBeside() const;

    QScrollArea* m_rowsArea;
    QVBoxLayout* m_layout; // the rows'
    QLabel* m_message;
    QTimer* m_messageTimer;
    std::map<int, Row> m_rows;
    int m_nextKey = 1;
    QPointer<QWidget> m_rowsFollow;
};

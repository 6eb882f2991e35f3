#pragma once

#include <QWidget>
#include <map>

class QLabel;
class QProgressBar;
class QVBoxLayout;

// One row per running upload: the file's name and a progress bar. Hidden while no upload runs.
class UploadProgressView : public QWidget {
    Q_OBJECT
public:
    explicit UploadProgressView(QWidget* parent = nullptr);

    // Adds a row and returns its key.
    int addUpload(const QString& fileName);
    void setProgress(int key, qint64 sent, qint64 total);
    void removeUpload(int key);

    int rowCount() const { return int(m_rows.size()); }
    // For tests and accessibility checks.
    QLabel* nameLabel(int key) const;
    QProgressBar* progressBar(int key) const;

signals:
    void rowsChanged();

private:
    struct Row {
        QWidget* widget;
        QLabel* name;
        QProgressBar* bar;
    };
    QVBoxLayout* m_layout;
    std::map<int, Row> m_rows;
    int m_nextKey = 1;
};

#include "UploadProgressView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

UploadProgressView::UploadProgressView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Uploads in progress"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setSpacing(2);
    hide();
}

int UploadProgressView::addUpload(const QString& fileName)
{
    const int key = m_nextKey++;
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    // A file name is outside text: never markup.
    auto* name = new QLabel(row);
    name->setTextFormat(Qt::PlainText);
    name->setText(fileName);
    name->setAccessibleName(fileName);
    name->setMinimumWidth(40);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* bar = new QProgressBar(row);
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setAccessibleName(QStringLiteral("Upload progress of %1").arg(fileName));

    layout->addWidget(name, 1);
    layout->addWidget(bar, 2);
    m_layout->addWidget(row);
    m_rows.emplace(key, Row{row, name, bar});
    show();
    emit rowsChanged();
    return key;
}

void UploadProgressView::setProgress(int key, qint64 sent, qint64 total)
{
    const auto it = m_rows.find(key);
    if (it == m_rows.end() || total <= 0)
        return;
    it->second.bar->setValue(int(qBound(qint64(0), sent * 1000 / total, qint64(1000))));
}

void UploadProgressView::removeUpload(int key)
{
    const auto it = m_rows.find(key);
    if (it == m_rows.end())
        return;
    delete it->second.widget;
    m_rows.erase(it);
    if (m_rows.empty())
        hide();
    emit rowsChanged();
}

QLabel* UploadProgressView::nameLabel(int key) const
{
    const auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : it->second.name;
}

QProgressBar* UploadProgressView::progressBar(int key) const
{
    const auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : it->second.bar;
}

#include "upload/UploadProgressView.h"

#include "toolkit/Accessibility.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QString sizeText(qint64 bytes)
{
    // As the desktop's file managers count: 1 MB is a million bytes.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}
} // namespace

UploadProgressView::UploadProgressView(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Uploads in progress"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setSpacing(2);

    // The message carries a file name: never markup. Its text is its accessible name.
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->hide();
    m_layout->addWidget(m_message);

    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    connect(m_messageTimer, &QTimer::timeout, this, [this] {
        m_message->clear();
        m_message->hide();
        updateVisibility();
        emit rowsChanged();
    });
    hide();
}

QString UploadProgressView::statusText(qint64 sent, qint64 total, qint64 fileSize)
{
    const qint64 percent = total > 0 ? qBound(qint64(0), sent * 100 / total, qint64(100)) : 0;
    return QStringLiteral("%1% of %2").arg(percent).arg(sizeText(fileSize));
}

int UploadProgressView::addUpload(const QString& fileName, qint64 fileSize,
                                  std::function<void()> onCancel)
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

    auto* status = new QLabel(row);
    status->setTextFormat(Qt::PlainText);
    status->setText(statusText(0, 1, fileSize));

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), row);
    cancel->setAccessibleName(QStringLiteral("Cancel upload of %1").arg(fileName));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this, key, onCancel = std::move(onCancel)] {
        // The row goes first, so the user sees the upload end at the click.
        removeUpload(key);
        if (onCancel)
            onCancel();
    });

    layout->addWidget(name, 2);
    layout->addWidget(bar, 3);
    layout->addWidget(status, 0);
    layout->addWidget(cancel, 0);
    // Rows stay above the message, and come in tab order where they sit: after the rows above.
    m_layout->insertWidget(m_layout->count() - 1, row);
    if (QWidget* before =
            m_rows.empty() ? lastControlBeside() : std::prev(m_rows.end())->second.cancel)
        QWidget::setTabOrder(before, cancel);
    m_rows.emplace(key, Row{row, name, bar, status, cancel, fileSize});
    updateVisibility();
    emit rowsChanged();
    return key;
}

QWidget* UploadProgressView::lastControlBeside() const
{
    QWidget* area = parentWidget();
    QWidget* last = nullptr;
    if (!area)
        return nullptr;
    for (QWidget* w = area->nextInFocusChain(); w != area && area->isAncestorOf(w);
         w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            last = w;
    }
    return last;
}

void UploadProgressView::setProgress(int key, qint64 sent, qint64 total)
{
    const auto it = m_rows.find(key);
    if (it == m_rows.end() || total <= 0)
        return;
    it->second.bar->setValue(int(qBound(qint64(0), sent * 1000 / total, qint64(1000))));
    it->second.status->setText(statusText(sent, total, it->second.fileSize));
}

void UploadProgressView::removeUpload(int key)
{
    const auto it = m_rows.find(key);
    if (it == m_rows.end())
        return;
    // The focus stays in the upload area, not on whatever follows the hidden row.
    if (parentWidget())
        Accessibility::keepFocusIn(parentWidget(), it->second.widget);
    // Later: the row's own Cancel button may be what removes it.
    it->second.widget->hide();
    it->second.widget->deleteLater();
    m_layout->removeWidget(it->second.widget);
    m_rows.erase(it);
    updateVisibility();
    emit rowsChanged();
}

void UploadProgressView::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setAccessibleName(text);
    m_message->show();
    m_messageTimer->start(messageDuration);
    updateVisibility();
    // Spoken once; it also stays readable in the window's tree after the strip has gone.
    Accessibility::announce(this, text);
    emit rowsChanged();
}

void UploadProgressView::updateVisibility()
{
    setVisible(!m_rows.empty() || !m_message->isHidden());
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

QLabel* UploadProgressView::statusLabel(int key) const
{
    const auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : it->second.status;
}

QPushButton* UploadProgressView::cancelButton(int key) const
{
    const auto it = m_rows.find(key);
    return it == m_rows.end() ? nullptr : it->second.cancel;
}

QLabel* UploadProgressView::messageLabel() const
{
    return m_message->isHidden() ? nullptr : m_message;
}

#include "upload/UploadProgressView.h"

#include "toolkit/Accessibility.h"
#include "upload/ElidedNameLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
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
    setAccessibleName(tr("Uploads in progress"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);

    // The rows scroll when there are more than the area holds: none is ever cut off unseen.
    m_rowsArea = new QScrollArea(this);
    m_rowsArea->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: Tab goes to the rows' buttons, and the area scrolls to them.
    m_rowsArea->setFocusPolicy(Qt::NoFocus);
    m_rowsArea->setWidgetResizable(true);
    m_rowsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rowsArea->setBackgroundRole(QPalette::NoRole);
    m_rowsArea->viewport()->setAutoFillBackground(false);
    auto* rows = new QWidget(m_rowsArea);
    rows->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(rows);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_rowsArea->setWidget(rows);
    m_rowsArea->hide();
    layout->addWidget(m_rowsArea);

    // The message carries a file name: never markup. Its text is its accessible name.
    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_message->hide();
    layout->addWidget(m_message);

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
    //: An upload's progress, such as "42% of 3.1 MB"; %1 is the percentage, %2 the file's size.
    return tr("%1% of %2").arg(QLocale().toString(percent), sizeText(fileSize));
}

int UploadProgressView::addUpload(const QString& fileName, qint64 fileSize,
                                  std::function<void()> onCancel)
{
    const int key = m_nextKey++;
    auto* row = new QWidget(m_rowsArea->widget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* name = new ElidedNameLabel(fileName, row);
    name->setMinimumWidth(40);

    auto* bar = new QProgressBar(row);
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(false);
    // The theme's highlight is a pale tint for selections, next to invisible on the bar's white
    // track; the fill takes the theme's strong accent instead.
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Highlight, barPalette.color(QPalette::Link));
    bar->setPalette(barPalette);
    bar->setAccessibleName(tr("Upload progress of %1").arg(fileName));

    auto* status = new QLabel(row);
    status->setTextFormat(Qt::PlainText);
    status->setText(statusText(0, 1, fileSize));

    auto* cancel = new QPushButton(tr("Cancel"), row);
    cancel->setAccessibleName(tr("Cancel upload of %1").arg(fileName));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this, key, onCancel = std::move(onCancel)] {
        // The row goes first, so the user sees the upload end at the click.
        removeUpload(key);
        if (onCancel)
            onCancel();
    });

    // The name gets the larger share: it says which upload the row is; the bar only how far.
    bar->setMinimumWidth(48);
    layout->addWidget(name, 3);
    layout->addWidget(bar, 2);
    layout->addWidget(status, 0);
    layout->addWidget(cancel, 0);
    m_layout->addWidget(row);
    if (QWidget* before = m_rows.empty()
                              ? (m_rowsFollow ? m_rowsFollow.data() : lastControlBeside())
                              : std::prev(m_rows.end())->second.cancel)
        QWidget::setTabOrder(before, cancel);
    m_rows.emplace(key, Row{row, name, bar, status, cancel, fileSize});
    updateVisibility();
    emit uploadAdded(key, fileName);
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
    emit uploadRemoved(key);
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
    m_rowsArea->setVisible(!m_rows.empty());
    setVisible(!m_rows.empty() || !m_message->isHidden());
}

QSize UploadProgressView::sizeHint() const
{
    // All the rows when they fit; the area scrolls when they do not.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    int height = margins.top() + margins.bottom();
    // Counted row by row: a row just added is not shown yet, and its layout leaves it out.
    for (const auto& [key, row] : m_rows)
        height += row.widget->sizeHint().height() + m_layout->spacing();
    if (!m_rows.empty())
        height -= m_layout->spacing();
    if (!m_message->isHidden())
        height += m_message->sizeHint().height() + (m_rows.empty() ? 0 : layout()->spacing());
    return {QWidget::sizeHint().width(), height};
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

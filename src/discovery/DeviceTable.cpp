#include "discovery/DeviceTable.h"

#include "toolkit/FocusRing.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
// Draws an item's background without the states a style would highlight (hover, selection):
// rows are marked by their cells alone. The keyboard's current row gets the app's focus ring.
class UnhighlightedItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        const bool focused = option.state & QStyle::State_HasFocus;
        plain.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
        QStyledItemDelegate::paint(painter, plain, index);
        if (!focused)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(FocusRing::color(), FocusRing::kWidth));
        painter->setBrush(Qt::NoBrush);
        const qreal inset = FocusRing::kWidth / 2.0 + 1;
        painter->drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset), 6, 6);
        painter->restore();
    }
};

// The item under a cell widget: for screen readers it reads as the widget's row.
class CellItem final : public QTableWidgetItem {
public:
    QVariant data(int role) const override
    {
        if (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole) {
            QTableWidget* table = tableWidget();
            if (auto* cell =
                    table ? dynamic_cast<const AccessibleCell*>(table->cellWidget(row(), column()))
                          : nullptr)
                return role == Qt::AccessibleTextRole ? cell->accessibleCellName()
                                                      : cell->accessibleCellDescription();
        }
        return QTableWidgetItem::data(role);
    }
    QTableWidgetItem* clone() const override { return new CellItem(*this); }
};
} // namespace

DeviceTable::DeviceTable(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(1);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    // Tab leaves the list for the next control; the arrows move between the rows.
    setTabKeyNavigation(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::NoSelection);
    setItemDelegate(new UnhighlightedItemDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setItemPrototype(new CellItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Whole rows per scroll step, as the keyboard moves.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

void DeviceTable::insertRowAt(int row)
{
    row = qBound(0, row, rowCount());
    insertRow(row);
    setItem(row, 0, itemPrototype()->clone());
    if (m_rowFactory)
        setCellWidget(row, 0, m_rowFactory());
    if (hasFocus() && !currentIndex().isValid())
        setCurrentCell(0, 0);
}

void DeviceTable::setMinimumVisibleRows(int rows)
{
    m_minimumVisibleRows = rows;
    followMinimumHeight();
}

void DeviceTable::followMinimumHeight()
{
    if (m_minimumVisibleRows > 0)
        setMinimumHeight(m_minimumVisibleRows * uniformRowHeight() + 2 * frameWidth());
}

QWidget* DeviceTable::rowWidget(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return cellWidget(row, 0);
}

void DeviceTable::setUniformRowHeight(int height)
{
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
    followMinimumHeight();
}

int DeviceTable::uniformRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void DeviceTable::setRows(int count)
{
    const int first = rowCount();
    count = qMax(0, count);
    setRowCount(count); // the widgets of rows that go are deleted with them
    for (int row = first; row < count; ++row) {
        setItem(row, 0, itemPrototype()->clone());
        if (m_rowFactory)
            setCellWidget(row, 0, m_rowFactory());
    }
    // Rows that arrive while the keyboard is in the list get a current row, as on focus-in.
    if (hasFocus() && !currentIndex().isValid() && count > 0)
        setCurrentCell(0, 0);
}

void DeviceTable::mouseReleaseEvent(QMouseEvent* event)
{
    QTableWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    m_clickedRow = rowAt(at.y());
    m_clickedColumn = m_clickedRow < 0 ? -1 : columnAt(at.x());
    emit action();
}

void DeviceTable::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        if (const QModelIndex current = currentIndex(); current.isValid()) {
            m_clickedRow = current.row();
            m_clickedColumn = current.column();
            emit action();
        }
        event->accept();
        return;
    default:
        break;
    }
    QTableWidget::keyPressEvent(event);
}

QModelIndex DeviceTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // With one column, Home and End mean the first and the last display; a table's own Home
    // and End stay in the row.
    if (rowCount() > 0 && (action == MoveHome || action == MoveEnd))
        return model()->index(action == MoveHome ? 0 : rowCount() - 1, 0, rootIndex());
    return QTableWidget::moveCursor(action, modifiers);
}

void DeviceTable::focusInEvent(QFocusEvent* event)
{
    // The keyboard starts on the first row, so the arrows and Return work at once.
    if (!currentIndex().isValid() && rowCount() > 0)
        setCurrentCell(0, 0);
    QTableWidget::focusInEvent(event);
}

void DeviceTable::updateEditorGeometries()
{
    if (rowCount() <= kRowsAllShown) {
        QTableWidget::updateEditorGeometries();
        return;
    }
    const QRect inView = viewport()->rect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = 0; row < rowCount(); ++row) {
        QWidget* widget = cellWidget(row, 0);
        if (!widget)
            continue;
        const QModelIndex index = model()->index(row, 0);
        option.rect = visualRect(index);
        if (!option.rect.isValid() || !option.rect.intersects(inView)) {
            if (!widget->isHidden())
                widget->hide();
            continue;
        }
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(index))
            delegate->updateEditorGeometry(widget, option, index);
        widget->show();
    }
}

void DeviceTable::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    // Rows that scroll into view are shown, the others hidden again.
    if (rowCount() > kRowsAllShown)
        updateEditorGeometries();
}

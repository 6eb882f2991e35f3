#include "CellTableView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {
const char* const kIdentifierProperty = "cellIdentifier";

// Draws an item's background without the states a style would highlight (current item, hover,
// selection): rows are marked by their cells alone.
class UnhighlightedItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain(option);
        plain.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
        QStyledItemDelegate::paint(painter, plain, index);
    }
};
} // namespace

CellTableView::CellTableView(QWidget* parent) : QTableWidget(parent)
{
    setColumnCount(1);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::NoSelection);
    setItemDelegate(new UnhighlightedItemDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CellTableView::registerCellForm(const QString& identifier, CellFactory factory)
{
    m_forms.insert(identifier, std::move(factory));
}

QWidget* CellTableView::makeViewWithIdentifier(const QString& identifier, int row)
{
    if (QWidget* shown = viewAtColumn(0, row);
        shown && shown->property(kIdentifierProperty).toString() == identifier)
        return shown;
    const auto form = m_forms.constFind(identifier);
    if (form == m_forms.cend())
        return nullptr;
    QWidget* cell = (*form)();
    cell->setProperty(kIdentifierProperty, identifier);
    return cell;
}

QWidget* CellTableView::viewAtColumn(int column, int row) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    return cellWidget(row, column);
}

void CellTableView::setUniformRowHeight(int height)
{
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, height);
}

int CellTableView::uniformRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void CellTableView::reloadData()
{
    const int rows = m_dataSource ? qMax(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    setRowCount(rows); // cells of rows that go are deleted with them
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            QWidget* cell = m_dataSource->tableViewViewForTableColumnRow(this, column, row);
            if (cell != cellWidget(row, column))
                setCellWidget(row, column, cell);
        }
    }
}

void CellTableView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    m_clickedRow = rowAt(at.y());
    m_clickedColumn = m_clickedRow < 0 ? -1 : columnAt(at.x());
    emit action();
}

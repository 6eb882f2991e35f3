#pragma once

#include <QHash>
#include <QTableWidget>
#include <functional>

class DeviceTable;

// A cell that tells screen readers what its row is: Qt's table interface reads the item under
// a cell widget, not the widget, so the row's item answers with these.
class AccessibleCell {
public:
    virtual ~AccessibleCell() = default;
    virtual QString accessibleCellName() const = 0;
    virtual QString accessibleCellDescription() const = 0;
};

// Supplies a DeviceTable's rows.
class DeviceTableDataSource {
public:
    virtual ~DeviceTableDataSource() = default;
    virtual int numberOfRowsInTableView(DeviceTable* tableView) = 0;
    // The cell for a row, usually from makeViewWithIdentifier.
    virtual QWidget* tableViewViewForTableColumnRow(DeviceTable* tableView, int column,
                                                    int row) = 0;
};

// A table whose cells are views made from registered forms, reused row by row on reload (a
// reused cell keeps whatever it showed, as with a platform table's recycled views). Every
// left click in it, on a row or beside the rows, sends `action` with the clicked row and column
// (-1 where there is none), and so do Return, Enter and Space on the current row, which the
// arrow keys move and a focus mark shows. Selection is never drawn.
class DeviceTable : public QTableWidget {
    Q_OBJECT
public:
    using CellFactory = std::function<QWidget*()>;

    explicit DeviceTable(QWidget* parent = nullptr);

    void setDataSource(DeviceTableDataSource* dataSource) { m_dataSource = dataSource; }
    // Registers the form that cells for `identifier` are made from.
    void registerCellForm(const QString& identifier, CellFactory factory);
    // The cell displayed at the row if it was made for `identifier`, otherwise a new one from the
    // registered form (nullptr for an unknown identifier).
    QWidget* makeViewWithIdentifier(const QString& identifier, int row);
    // The cell displayed at (column, row), or nullptr; never makes one.
    QWidget* viewAtColumn(int column, int row) const;

    void setUniformRowHeight(int height);
    int uniformRowHeight() const;

    // Rereads every row from the data source.
    void reloadData();
    // The same for the rows from `firstRow` on, when the caller knows the rows before it are
    // unchanged (a list with thousands of rows that grows at its end).
    void reloadRowsFrom(int firstRow);

    int clickedRow() const { return m_clickedRow; }
    int clickedColumn() const { return m_clickedColumn; }

signals:
    void action();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    DeviceTableDataSource* m_dataSource = nullptr;
    QHash<QString, CellFactory> m_forms;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
};

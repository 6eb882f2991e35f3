#pragma once

#include <QTableWidget>
#include <functional>

// A cell that tells screen readers what its row is: Qt's table interface reads the item under
// a cell widget, not the widget, so the row's item answers with these.
class AccessibleCell {
public:
    virtual ~AccessibleCell() = default;
    virtual QString accessibleCellName() const = 0;
    virtual QString accessibleCellDescription() const = 0;
};

// A one-column table whose rows are widgets that its owner fills. Every left click in it, on a
// row or beside the rows, sends `action` with the clicked row and column (-1 where there is
// none), and so do Return, Enter and Space on the current row, which the arrow keys, Home, End,
// Page Up and Page Down move and a focus mark shows. Selection is never drawn.
class DeviceTable : public QTableWidget {
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget*()>;

    explicit DeviceTable(QWidget* parent = nullptr);

    // Makes the widget each new row gets.
    void setRowFactory(RowFactory factory) { m_rowFactory = std::move(factory); }
    // Makes the table `count` rows long: the rows past it go, with their widgets; each new row
    // gets a widget from the row factory. Rows kept keep their widgets and whatever those show
    // until the owner fills them again, so a list with thousands of rows that grows at its end
    // fills only the rows from the old row count on.
    void setRows(int count);
    // Inserts a row before `row` (at the end for rowCount()), with a widget from the row factory.
    void insertRowAt(int row);
    // The widget of a row, or nullptr.
    QWidget* rowWidget(int row) const;

    void setUniformRowHeight(int height);
    int uniformRowHeight() const;
    // The table is never shorter than `rows` rows; more scroll.
    void setMinimumVisibleRows(int rows);

    int clickedRow() const { return m_clickedRow; }
    int clickedColumn() const { return m_clickedColumn; }

signals:
    void action();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateEditorGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Up to this many rows, every row's widget is shown, in view or not (as Qt's views do).
    // Past it, only the rows in view are: each shown widget that moves or changes works out
    // what it covers among all its siblings, which for a flood of thousands held the window up.
    static constexpr int kRowsAllShown = 300;

    void followMinimumHeight();

    RowFactory m_rowFactory;
    int m_minimumVisibleRows = 0;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
};

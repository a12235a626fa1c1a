#pragma once
// The data grid of the lookup dialogs and lists: a QTableView over a simple row model.
//
// The model holds rows of QVariant values (a null QVariant is a database null) and a list
// of column descriptions. Callers fill it from a query; the grid never talks to a database.
// Columns have a caption, a width, visibility, alignment, and may be check-box columns that
// store a checked and an unchecked value in the row (SEL = "1" / "0"). A cell style hook
// lets the owner colour cells (inactive rows in red, for example).
//
// The grid has a current row and a "selected column" (the column of the current cell); the
// Enter rule of the forms moves the selected column one to the right and wraps to the first.
// Clicking a column title sorts the rows in the grid (ascending, then descending on the next
// click), unless local sorting is off; titleClicked() is emitted in both cases so a lookup
// dialog can re-run its query with an ORDER BY instead.
//
// Instead of its own rows the model can show the rows of a GridRowSource (a query's rows):
// each column then shows the source column named by its `field`, and edits (check-box
// marks) go to the source, which keeps them as long as it keeps its rows. The grid never
// copies or owns the source's rows; refreshRows() tells it that they changed.

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <QStyleOptionViewItem>
#include <QVariant>

#include <functional>

#include "platform/widgets/widgets_export.h"

class QPainter;

namespace vorne::ui {

struct GridColumn {
    QString caption;
    int width = 64;                 // pixels
    bool visible = true;
    bool checkBox = false;          // a check box instead of the value's text
    QVariant checkedValue = QStringLiteral("1");
    QVariant uncheckedValue = QStringLiteral("0");
    bool editable = false;          // only check-box columns can be edited
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int field = -1;                 // with a row source: the source column shown; -1 none
};

// Rows kept elsewhere. Values are read on demand; value() and setValue() are called only
// with rows and columns inside the counts.
class VORNE_WIDGETS_EXPORT GridRowSource {
public:
    virtual ~GridRowSource();
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QVariant value(int row, int column) const = 0;
    virtual void setValue(int row, int column, const QVariant &value) = 0;
};

// How the grid shows a value as text (the text of a cell).
VORNE_WIDGETS_EXPORT QString cellText(const QVariant &value);

// Marking every row of a check-box column.
enum class MarkAll { Check, Uncheck, Invert };

// An invalid colour keeps the grid's own.
struct CellStyle {
    QColor textColor;
    QColor background;
    bool bold = false;
};
using CellStyleHook = std::function<void(int row, int column, CellStyle &style)>;
// Draws a cell itself; returns false to leave the cell to the grid's own drawing.
using CellPaintHook = std::function<bool(QPainter *painter, const QStyleOptionViewItem &option,
                                         int row, int column)>;

class VORNE_WIDGETS_EXPORT GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    const GridColumn &column(int index) const { return m_columns.at(index); }
    void setColumn(int index, const GridColumn &column);

    // Each row has one value per column (shorter rows are padded with nulls).
    void setRows(const QList<QVariantList> &rows);
    const QList<QVariantList> &rows() const { return m_rows; }
    void clearRows();
    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant &value);
    // For check-box columns: whether the row holds the checked value.
    bool isChecked(int row, int column) const;
    void setChecked(int row, int column, bool checked);

    void setCellStyleHook(CellStyleHook hook);
    CellStyle cellStyle(int row, int column) const;

    // The row the indicator column marks (the grid's current row), -1 none.
    void setIndicatorRow(int row);
    int indicatorRow() const { return m_indicatorRow; }

    // Shows the rows of source (not owned; nullptr goes back to the model's own rows).
    void setRowSource(GridRowSource *source);
    GridRowSource *rowSource() const { return m_source; }
    // The source's rows changed (re-opened): the model reads them again.
    void refreshRows();

    // Stable sort of the rows by one column; nulls first when ascending.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<GridColumn> m_columns;
    QList<QVariantList> m_rows;
    CellStyleHook m_styleHook;
    GridRowSource *m_source = nullptr;
    int m_indicatorRow = -1;
};

class VORNE_WIDGETS_EXPORT DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    GridModel *gridModel() const { return m_model; }
    // Convenience: set the model's columns (applying widths and visibility) or rows.
    void setColumns(const QList<GridColumn> &columns);
    void setRows(const QList<QVariantList> &rows);
    // Shows the rows of a source (see GridModel::setRowSource), the first row current.
    void setRowSource(GridRowSource *source);
    // The source's rows changed: shown again, the first row current.
    void refreshRows();
    // One column per name, titled with it and showing the source column of the same
    // position, in the grid's default look.
    void setColumnsForFields(const QStringList &names);

    // Sets every row of a check-box column, in display order, and keeps the current row.
    void markAll(int column, MarkAll how);

    // The indicator: a narrow column at the left that marks the current row. Off by default.
    void setShowIndicator(bool on);

    // Colours of the selected row (both while the grid has the focus and while it has not).
    void setSelectionColors(const QColor &text, const QColor &background);

    int currentRow() const;          // -1 with no rows
    void setCurrentRow(int row);
    int selectedColumn() const;      // -1 with no columns
    void setSelectedColumn(int column);
    // The Enter rule: the next visible column, wrapping to the first visible one.
    void selectNextColumn();

    // Whether the forms' Enter rule treats this grid as a data grid (next column) or as an
    // ordinary control (focus to the next control). On by default.
    void setEnterSelectsNextColumn(bool on);
    bool enterSelectsNextColumn() const;

    void setLocalSorting(bool on);   // on by default
    bool localSorting() const;
    int sortColumn() const;          // -1 when unsorted
    Qt::SortOrder sortOrder() const;
    void sortByColumn(int column, Qt::SortOrder order);
    void clearSorting();             // forgets the sort indicator; rows keep their order
    // Shows the sort indicator without sorting here (the rows came sorted from a query).
    void showSortIndicator(int column, Qt::SortOrder order);

    // Column widths: fit every visible column into the view, or size each to its content.
    void fitColumnsToView(bool on);
    // maxWidth > 0 caps each column (long texts then show elided).
    void sizeColumnsToContents(int maxWidth = 0);

    // A footer line under the rows, one text per column (shown once any text is set).
    void setFooterText(int column, const QString &text);
    QString footerText(int column) const;

    // Shows the built-in "no data" text while the grid has no rows. Off by default.
    void setShowNoDataText(bool on);

    // Custom cell drawing (colours alone are simpler through GridModel::setCellStyleHook).
    void setCellPaintHook(CellPaintHook hook);

signals:
    void titleClicked(int column);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    void onTitleClicked(int column);
    void showHeaderMenu(const QPoint &pos);
    struct Private;
    Private *d;
    GridModel *m_model;
};

} // namespace vorne::ui

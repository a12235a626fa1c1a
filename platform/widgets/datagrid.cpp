/*
 * Shows rows of variants in a table, with check boxes, sorting, a footer and drawing hooks.
 * GridModel answers the view's questions either from its own row lists or, while a row source is
 * set, by asking that source on demand. DataGrid wraps the model: its setters reset the model and
 * then choose a current row again, because a reset loses it. The selected column is remembered
 * apart from the current cell, and currentChanged() keeps the two in step and moves the indicator.
 * Columns have to be set before the model's own rows, since rows are cut to the column count.
 */
#include "datagrid.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

#include "guarded.h"
#include "localizer.h"
#include "platform/core/format.h"
#include "platform/core/value.h"

namespace vorne::ui {

namespace {

// Nulls sort first; numbers by value, dates by time, everything else as text.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Both sides have to be numbers for this branch; a number against a text is compared as text
    // further down. By value 9 comes before 10, which as texts would sort the other way round.
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (isDate(a) && isDate(b)) {
        const QDateTime x = dateFrom(a).value, y = dateFrom(b).value;
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Texts in the user's collation, letters before case: "arruela" sorts among the A's.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const QString x = a.toString(), y = b.toString();
    const int c = collator.compare(x, y);
    // Texts the collator calls equal, such as "Abc" and "abc", still get a definite order from
    // their character codes, here "Abc" first.
    return c != 0 ? c : QString::compare(x, y);
}


} // namespace

QString cellText(const QVariant &value) { return displayText(value); }

GridRowSource::~GridRowSource() = default;

// ---------------------------------------------------------------------------------------
// GridModel

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

// Existing values stay at their position, whatever the new column there means. Going from 5
// columns to 3 discards the last two values of each row for good; going back to 5 brings nulls,
// not the old values.
void GridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    for (QVariantList &row : m_rows)
        row.resize(m_columns.size());
    endResetModel();
}

// The index has to be an existing column: unlike value() and setValue(), this method does not
// check it.
void GridModel::setColumn(int index, const GridColumn &column)
{
    m_columns[index] = column;
    emit headerDataChanged(Qt::Horizontal, index, index);
    if (!m_rows.isEmpty())
        emit dataChanged(this->index(0, index), this->index(int(m_rows.size()) - 1, index));
}

// Ends the use of a row source. With 3 columns, a row of 2 values gets a null third and a row of 5
// loses its last two. Without any columns every row becomes empty, so setColumns() has to come
// first.
void GridModel::setRows(const QList<QVariantList> &rows)
{
    beginResetModel();
    m_source = nullptr;
    m_rows = rows;
    for (QVariantList &row : m_rows)
        row.resize(m_columns.size());
    endResetModel();
}

void GridModel::clearRows() { setRows({}); }

// The model's own rows are dropped here, so passing nullptr later shows an empty grid until
// setRows() fills it. The source is kept as a plain pointer: it has to stay alive until another
// source, nullptr or setRows() replaces it.
void GridModel::setRowSource(GridRowSource *source)
{
    beginResetModel();
    m_rows.clear();
    m_source = source;
    endResetModel();
}

// Nothing is cached from a source, so an empty reset is enough: the views ask for the row count
// and values again. They also forget their current cell, which DataGrid::refreshRows() then sets
// anew.
void GridModel::refreshRows()
{
    beginResetModel();
    endResetModel();
}

QVariant GridModel::value(int row, int column) const
{
    // Positions outside the table give a null value instead of failing, so callers such as
    // isChecked() need no row check of their own.
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return QVariant();
    if (m_source) {
        // With a source, the grid column is only a position on screen; its field picks the source
        // column. Grid column 0 with field 4 reads source column 4, and a field of -1 or past the
        // source's columns shows as null.
        const int field = m_columns.at(column).field;
        return field >= 0 && field < m_source->columnCount() ? m_source->value(row, field)
                                                             : QVariant();
    }
    return m_rows.at(row).at(column);
}

void GridModel::setValue(int row, int column, const QVariant &value)
{
    // Out-of-range positions are ignored silently, as is a column whose field the source does not
    // have; no change is signalled then.
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return;
    if (m_source) {
        const int field = m_columns.at(column).field;
        if (field < 0 || field >= m_source->columnCount())
            return;
        m_source->setValue(row, field, value);
    } else {
        m_rows[row][column] = value;
    }
    // Every column showing that value changes with it.
    emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

// Compares as text, so a stored integer 1 matches a checked value of "1". Null is never checked,
// even where the checked value's text is empty.
bool GridModel::isChecked(int row, int column) const
{
    const QVariant v = value(row, column);
    return !v.isNull() && column >= 0 && column < m_columns.size()
           && v.toString() == m_columns.at(column).checkedValue.toString();
}

void GridModel::setChecked(int row, int column, bool checked)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const GridColumn &c = m_columns.at(column);
    setValue(row, column, checked ? c.checkedValue : c.uncheckedValue);
}

void GridModel::setCellStyleHook(CellStyleHook hook)
{
    m_styleHook = std::move(hook);
    if (!m_rows.isEmpty() && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

CellStyle GridModel::cellStyle(int row, int column) const
{
    CellStyle style;
    if (m_styleHook)
        m_styleHook(row, column, style);
    return style;
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    // A source keeps its own order (a query sorts in its statement).
    if (m_source || column < 0 || column >= m_columns.size())
        return;
    // Views and persistent indexes have to hear of the move before any row changes place, and
    // again once the persistent indexes have been corrected.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    QList<int> order_(m_rows.size());
    std::iota(order_.begin(), order_.end(), 0);
    // Descending order swaps the test instead of reversing the result, so rows with equal values
    // keep their previous order in both directions. That lets a user sort by one column and then
    // by another to get a two-level order.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        const int c = compareValues(m_rows.at(a).at(column), m_rows.at(b).at(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QList<QVariantList> sorted;
    sorted.reserve(m_rows.size());
    // The inverse of order_: from an old row to its new one. Values 30, 10, 20 give order_ 1, 2, 0
    // and newPosition 2, 0, 1, so an index on the 30 moves from row 0 to row 2.
    QList<int> newPosition(m_rows.size());
    for (int i = 0; i < order_.size(); ++i) {
        sorted.append(m_rows.at(order_.at(i)));
        newPosition[order_.at(i)] = i;
    }
    m_rows = sorted;

    // Without this step the view's current cell and selection would stay at the old row numbers
    // and so point at other records after the sort.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &i : from)
        to.append(index(newPosition.at(i.row()), i.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children; answering with the full count for a valid parent would
    // describe a tree.
    if (parent.isValid())
        return 0;
    return m_source ? m_source->rowCount() : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const GridColumn &c = m_columns.at(index.column());
    const QVariant v = value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A check-box column has no text, otherwise its "1" or "0" would be drawn beside the box.
        return c.checkBox ? QVariant() : QVariant(displayText(v));
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (!c.checkBox)
            return QVariant();
        return isChecked(index.row(), index.column()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.alignment);
    // The hook runs afresh for each of these three roles, so several times for one painted cell.
    // It has to be quick and give the same answer for the same cell.
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::FontRole: {
        if (!m_styleHook)
            return QVariant();
        const CellStyle s = cellStyle(index.row(), index.column());
        if (role == Qt::ForegroundRole)
            return s.textColor.isValid() ? QVariant(s.textColor) : QVariant();
        if (role == Qt::BackgroundRole)
            return s.background.isValid() ? QVariant(s.background) : QVariant();
        if (!s.bold)
            return QVariant();
        QFont f;
        f.setBold(true);
        return f;
    }
    default:
        return QVariant();
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    const GridColumn &c = m_columns.at(index.column());
    // The path of a click on a check box: the delegate sends the new state here and it is stored
    // as the column's checked or unchecked value. Columns not marked editable refuse it.
    if (role == Qt::CheckStateRole && c.checkBox && c.editable) {
        setChecked(index.row(), index.column(), value.toInt() == Qt::Checked);
        return true;
    }
    if (role == Qt::EditRole && c.editable) {
        setValue(index.row(), index.column(), value);
        return true;
    }
    return false;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The editable flag of Qt is left out on purpose of the check boxes: they need only the
    // user-checkable flag, and no text editor opens on any cell.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &c = m_columns.at(index.column());
    if (c.checkBox && c.editable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Both the row that loses the mark and the one that gains it are repainted. The old row is checked
// against the present count because the rows may have shrunk since it was set.
void GridModel::setIndicatorRow(int row)
{
    const int old = m_indicatorRow;
    m_indicatorRow = row;
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount() && row != old)
        emit headerDataChanged(Qt::Vertical, row, row);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The indicator marks the current row; rows carry no numbers.
        if (role == Qt::DisplayRole)
            return section == m_indicatorRow ? QStringLiteral("\u25B6") : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant();
    }
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns.at(section).headerAlignment);
    return QVariant();
}

// ---------------------------------------------------------------------------------------
// DataGrid

namespace {

// The strip of texts under the rows. It holds no column layout of its own but asks the grid while
// painting, so whatever moves or resizes a column has to trigger an update; the grid's constructor
// connects those signals.
class Footer : public QWidget {
public:
    explicit Footer(DataGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    QHash<int, QString> texts;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::ButtonText));
        for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
            const int c = it.key();
            if (c < 0 || c >= m_grid->gridModel()->columnCount() || m_grid->isColumnHidden(c))
                continue;
            // The column position is relative to the viewport, which starts to the right of the
            // indicator, while the footer's painter starts at the footer's own left edge.
            const int x = m_grid->viewport()->x() + m_grid->columnViewportPosition(c);
            // Leaves 3 pixels free on each side, so a column 64 wide gives its text 58.
            const QRect r(x + 3, 1, m_grid->columnWidth(c) - 6,
                          height() - 1);
            p.drawText(r, int(m_grid->gridModel()->column(c).alignment), it.value());
        }
    }

private:
    DataGrid *m_grid;
};

} // namespace

// Lets a hook draw a cell and falls back to Qt's drawing when there is no hook, when it returns
// false, or when it raises before a result is stored.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    CellPaintHook hook;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // Painting runs inside the event loop: a hook that raises is reported, and the
        // cell is drawn the ordinary way.
        bool painted = false;
        if (hook) {
            // Saved outside the guarded call, so that pens, clips or transforms the hook leaves
            // behind, even by raising, do not reach the next cell.
            painter->save();
            runGuarded([&] { painted = hook(painter, option, index.row(), index.column()); });
            painter->restore();
        }
        if (!painted)
            QStyledItemDelegate::paint(painter, option, index);
    }
};

struct DataGrid::Private {
    GridDelegate *delegate = nullptr;
    Footer *footer = nullptr;
    int selectedColumn = -1;
    bool enterSelectsNextColumn = true;
    bool localSorting = true;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool showNoData = false;
    bool settingMargins = false;

    // Room the footer needs, 0 while no column has a text; a font 16 pixels high gives 22. The
    // footer is null until the constructor has made it, and a layout before then must not touch
    // it.
    int footerHeight(const DataGrid *g) const
    {
        return footer && !footer->texts.isEmpty() ? g->fontMetrics().height() + 6 : 0;
    }
};

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), d(new Private), m_model(new GridModel(this))
{
    setModel(m_model);
    d->delegate = new GridDelegate(this);
    setItemDelegate(d->delegate);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own click sorting stays off because onTitleClicked() decides whether a click sorts
    // here; with both active a click would be handled twice.
    setSortingEnabled(false);
    verticalHeader()->setVisible(false);

    QHeaderView *header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connectGuarded(header, &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    connectGuarded(header, &QWidget::customContextMenuRequested, this, &DataGrid::showHeaderMenu);

    d->footer = new Footer(this);
    d->footer->hide();
    // The footer is the context of these connections, so they end when it is destroyed.
    auto refreshFooter = [this] { d->footer->update(); };
    connect(header, &QHeaderView::sectionResized, d->footer, refreshFooter);
    connect(header, &QHeaderView::sectionMoved, d->footer, refreshFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, d->footer, refreshFooter);
    // A reset may leave fewer columns than before. With 5 columns cut to 2, a selected column 4
    // goes back to 0; with none left it becomes -1.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (d->selectedColumn >= m_model->columnCount())
            d->selectedColumn = m_model->columnCount() > 0 ? 0 : -1;
    });
}

// The footer and the delegate are children of the grid and are deleted by Qt's object tree; only
// the struct that points to them is freed here.
DataGrid::~DataGrid() { delete d; }

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    // Widths and visibility belong to the header's sections, which exist for the new columns only
    // after the model's reset, so this loop has to follow it.
    for (int i = 0; i < columns.size(); ++i) {
        setColumnWidth(i, columns.at(i).width);
        setColumnHidden(i, !columns.at(i).visible);
    }
    d->sortColumn = -1;
    horizontalHeader()->setSortIndicatorShown(false);
    d->selectedColumn = columns.isEmpty() ? -1 : 0;
}

// The reset clears the current cell, so the first row is made current again; with no rows there is
// none and currentRow() gives -1.
void DataGrid::setRows(const QList<QVariantList> &rows)
{
    m_model->setRows(rows);
    if (!rows.isEmpty())
        setCurrentRow(0);
    viewport()->update();
}

void DataGrid::setRowSource(GridRowSource *source)
{
    m_model->setRowSource(source);
    // Does nothing when the source is empty or nullptr, because setCurrentRow() ignores rows
    // outside the count.
    setCurrentRow(0);
    viewport()->update();
}

void DataGrid::refreshRows()
{
    m_model->refreshRows();
    setCurrentRow(0);
    viewport()->update();
}

void DataGrid::setColumnsForFields(const QStringList &names)
{
    QList<GridColumn> columns;
    columns.reserve(names.size());
    for (int i = 0; i < names.size(); ++i) {
        GridColumn c;
        c.caption = names.at(i);
        // Ties each column to the source column of the same position. With the default -1 the
        // cells would be blank when a source is shown.
        c.field = i;
        columns.append(c);
    }
    setColumns(columns);
}

// Goes through setChecked() and not setData(), so it also marks columns the user may not edit. The
// stored values change one row at a time, with a change signal for each.
void DataGrid::markAll(int column, MarkAll how)
{
    if (column < 0 || column >= m_model->columnCount() || m_model->rowCount() == 0)
        return;
    const int keep = currentRow();
    const GridColumn c = m_model->column(column);
    const QString unchecked = c.uncheckedValue.toString();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        bool mark = how == MarkAll::Check;
        if (how == MarkAll::Invert) {
            // A value that is not the unchecked one becomes unchecked, and the reverse.
            const QVariant v = m_model->value(row, column);
            // With "1" and "0" as the column's values, "0" becomes "1", while "1", null and any
            // other text become "0".
            mark = !v.isNull() && v.toString() == unchecked;
        }
        m_model->setChecked(row, column, mark);
    }
    if (keep >= 0)
        setCurrentRow(keep);
}

void DataGrid::setShowIndicator(bool on)
{
    QHeaderView *indicador = verticalHeader();
    indicador->setVisible(on);
    if (on) {
        indicador->setSectionResizeMode(QHeaderView::Fixed);
        indicador->setFixedWidth(14);
        QFont f = indicador->font();
        f.setPointSizeF(f.pointSizeF() * 0.7);
        indicador->setFont(f);
    }
}

void DataGrid::setSelectionColors(const QColor &text, const QColor &background)
{
    QPalette p = palette();
    // Qt paints the selection from the inactive group when the window is not active, so setting
    // one group alone would make the colour change with the focus.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, background);
        p.setColor(g, QPalette::HighlightedText, text);
    }
    setPalette(p);
}

int DataGrid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Keeps the selected column while moving to another row. A remembered column that is out of range
// falls back to 0, and a row outside the count leaves everything as it was.
void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    int column = d->selectedColumn;
    if (column < 0 || column >= m_model->columnCount())
        column = 0;
    const QModelIndex i = m_model->index(row, column);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

int DataGrid::selectedColumn() const { return d->selectedColumn; }

void DataGrid::setSelectedColumn(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    d->selectedColumn = column;
    // Stays on the current row, or takes the first if none is current. In a grid without rows only
    // the column is remembered, and setCurrentRow() uses it once there are rows.
    const int row = currentRow() >= 0 ? currentRow() : (m_model->rowCount() > 0 ? 0 : -1);
    if (row >= 0) {
        const QModelIndex i = m_model->index(row, column);
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(i);
    }
}

void DataGrid::selectNextColumn()
{
    // Visible columns in the order they are shown.
    QList<int> shown;
    const QHeaderView *header = horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!isColumnHidden(logical))
            shown.append(logical);
    }
    if (shown.isEmpty())
        return;
    // If the titles are shown in the order 2, 0, 3, then 0 leads to 3 and 3 wraps to 2. A selected
    // column that is hidden is not in the list and leads to the first one shown.
    const qsizetype at = shown.indexOf(d->selectedColumn);
    const int next = (at < 0 || at + 1 >= shown.size()) ? shown.first() : shown.at(at + 1);
    setSelectedColumn(next);
}

void DataGrid::setEnterSelectsNextColumn(bool on) { d->enterSelectsNextColumn = on; }
bool DataGrid::enterSelectsNextColumn() const { return d->enterSelectsNextColumn; }
void DataGrid::setLocalSorting(bool on) { d->localSorting = on; }
bool DataGrid::localSorting() const { return d->localSorting; }
int DataGrid::sortColumn() const { return d->sortColumn; }
Qt::SortOrder DataGrid::sortOrder() const { return d->sortOrder; }

void DataGrid::sortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    const int row = currentRow();
    // A persistent index follows its row through the sort, so after it keep.row() is the row's new
    // place and the view can scroll to the same record. Column 0 serves as well as any, as only
    // the row is read.
    const QPersistentModelIndex keep = row >= 0 ? m_model->index(row, 0) : QModelIndex();
    m_model->sort(column, order);
    d->sortColumn = column;
    d->sortOrder = order;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
    if (keep.isValid())
        scrollTo(m_model->index(keep.row(), qMax(0, d->selectedColumn)));
}

void DataGrid::clearSorting()
{
    d->sortColumn = -1;
    horizontalHeader()->setSortIndicatorShown(false);
}

// Only records and draws the state. A caller that re-runs a query can read sortColumn() and
// sortOrder() later; a column of -1 hides the indicator.
void DataGrid::showSortIndicator(int column, Qt::SortOrder order)
{
    d->sortColumn = column;
    d->sortOrder = order;
    horizontalHeader()->setSortIndicatorShown(column >= 0);
    horizontalHeader()->setSortIndicator(column, order);
}

void DataGrid::onTitleClicked(int column)
{
    if (d->localSorting) {
        // The first click on a title sorts ascending, the second descending, the third ascending
        // again. A click on another title starts over with ascending.
        const Qt::SortOrder order = (d->sortColumn == column && d->sortOrder == Qt::AscendingOrder)
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortByColumn(column, order);
    }
    // Emitted after the local sort, so a handler finds the rows and the sort state already
    // updated.
    emit titleClicked(column);
}

void DataGrid::showHeaderMenu(const QPoint &pos)
{
    if (!d->localSorting)
        return;
    const int column = horizontalHeader()->logicalIndexAt(pos);
    if (column < 0)
        return;
    // popup() returns at once, so the menu has to outlive this function; it deletes itself when it
    // closes. The actions capture the column by value for the same reason.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(builtinText(BuiltinText::GridSortAscending)), &QAction::triggered, this,
            guarded([this, column] { sortByColumn(column, Qt::AscendingOrder); }));
    connect(menu->addAction(builtinText(BuiltinText::GridSortDescending)), &QAction::triggered, this,
            guarded([this, column] { sortByColumn(column, Qt::DescendingOrder); }));
    connect(menu->addAction(builtinText(BuiltinText::GridClearSorting)), &QAction::triggered, this,
            guarded([this] { clearSorting(); }));
    menu->popup(horizontalHeader()->mapToGlobal(pos));
}

void DataGrid::fitColumnsToView(bool on)
{
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void DataGrid::sizeColumnsToContents(int maxWidth)
{
    // A stretched header sets the widths itself, so it has to become interactive first or the
    // sizes given below would not hold.
    fitColumnsToView(false);
    resizeColumnsToContents();
    if (maxWidth > 0)
        for (int c = 0; c < m_model->columnCount(); ++c)
            if (columnWidth(c) > maxWidth)
                setColumnWidth(c, maxWidth);
}

void DataGrid::setFooterText(int column, const QString &text)
{
    // An empty text removes the column's entry instead of storing it, so the map is empty exactly
    // when the footer has nothing to show.
    if (text.isEmpty())
        d->footer->texts.remove(column);
    else
        d->footer->texts.insert(column, text);
    d->footer->setVisible(!d->footer->texts.isEmpty());
    // Measured per pixel, so that the room the footer takes can be added to the range.
    if (!d->footer->texts.isEmpty())
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The footer's height depends on whether any text is left, so the layout has to run again
    // after the map has changed.
    updateGeometries();
    d->footer->update();
}

QString DataGrid::footerText(int column) const { return d->footer->texts.value(column); }

void DataGrid::setShowNoDataText(bool on)
{
    d->showNoData = on;
    viewport()->update();
}

void DataGrid::setCellPaintHook(CellPaintHook hook)
{
    d->delegate->hook = std::move(hook);
    viewport()->update();
}

// Reached from clicks, keys and the setters alike, so this is where the selected column follows
// the current cell. When the current cell is lost, as in a reset, the column is kept for the next
// setCurrentRow() and only the indicator is cleared.
void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        d->selectedColumn = current.column();
    m_model->setIndicatorRow(current.isValid() ? current.row() : -1);
}

void DataGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // Drawn after the table has painted, or its background would cover the text.
    if (d->showNoData && m_model->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(4, 8, -4, -4), Qt::AlignHCenter | Qt::AlignTop,
                   builtinText(BuiltinText::GridNoData));
    }
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    updateGeometries();
}

void DataGrid::updateGeometries()
{
    // The table sets the viewport margins for its headers (bottom 0) every time it lays
    // itself out; the footer's bottom margin is put back after it, and the re-entry that
    // our own margin change causes must not let the table reset it again.
    if (d->settingMargins)
        return;
    QTableView::updateGeometries();
    const int h = d->footerHeight(this);
    QMargins m = viewportMargins();
    if (m.bottom() != h) {
        d->settingMargins = true;
        m.setBottom(h);
        setViewportMargins(m);
        d->settingMargins = false;
    }
    if (h > 0) {
        // The table measured its scroll range without the footer.
        QScrollBar *bar = verticalScrollBar();
        bar->setRange(0, bar->maximum() + h);
        const QRect v = viewport()->geometry();
        // A rectangle's bottom is its last row of pixels, hence the 1: a viewport at top 24 and
        // 278 high ends at 301, and the footer starts at 302.
        d->footer->setGeometry(v.left(), v.bottom() + 1, v.width(), h);
        d->footer->raise();
    }
}

} // namespace vorne::ui

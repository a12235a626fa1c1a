// The data grid: title-click sorting, check-box columns, the cell style hook, the footer and
// the header menu's built-in texts.

#include <gtest/gtest.h>

#include <QDate>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTemporaryDir>

#include "platform/core/format.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/localizer.h"
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "tests/support/application.h"

using namespace vorne::ui;

namespace {

// Reads the column through GridModel::value in present row order, so after a sort the list shows
// where each row ended up, not how setRows received it.
QVariantList column(const GridModel *m, int c)
{
    QVariantList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out.append(m->value(r, c));
    return out;
}

class GridTest : public ::testing::Test {
protected:
    DataGrid grid;
    void SetUp() override
    {
        // The data is chosen to make sorting rules visible: a null, the numbers 10 and 2, a
        // repeated 2 whose two rows differ by name, and one lower-case name among capitals.
        grid.setColumns({{QStringLiteral("Código"), 50}, {QStringLiteral("Nome"), 120}});
        grid.setRows({{10, QStringLiteral("Porca")},
                      {2, QStringLiteral("arruela")},
                      {QVariant(), QStringLiteral("Parafuso")},
                      {2, QStringLiteral("Bucha")}});
        grid.resize(300, 200);
        grid.show();
    }
    // Sends a real mouse click to the header, so the whole path from press to sort is exercised.
    // sectionViewportPosition counts from the viewport's left edge, hence the viewport is the
    // target. The 5 pixels keep the press off the section's border, where a header may take it as
    // the start of a resize.
    void clickTitle(int c)
    {
        QHeaderView *h = grid.horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c) + 5, h->height() / 2));
    }
};

TEST_F(GridTest, TitleClicksSortAscendingThenDescendingNumbersByValue)
{
    // Counts each click next to the sort it causes: the signal has to come even when the grid does
    // the sorting itself.
    QList<int> clicked;
    QObject::connect(&grid, &DataGrid::titleClicked, [&](int c) { clicked.append(c); });
    clickTitle(0);
    // Numbers by value (2 before 10), nulls first, equal keys keep their order.
    EXPECT_EQ(column(grid.gridModel(), 0), (QVariantList{QVariant(), 2, 2, 10}));
    // Row 1 is the first of the two rows keyed 2. arruela was given before Bucha, so finding it
    // here shows that the tie was not reordered.
    EXPECT_EQ(column(grid.gridModel(), 1)[1], QStringLiteral("arruela"));
    clickTitle(0);
    // The second click on the same title turns the order round: 10 first and the null, which led
    // the ascending order, last.
    EXPECT_EQ(column(grid.gridModel(), 0), (QVariantList{10, 2, 2, QVariant()}));
    EXPECT_EQ(grid.sortOrder(), Qt::DescendingOrder);
    clickTitle(1); // another column starts ascending
    EXPECT_EQ(grid.sortColumn(), 1);
    EXPECT_EQ(grid.sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(clicked, (QList<int>{0, 0, 1}));
}

TEST_F(GridTest, WithoutLocalSortingTheOwnerDecides)
{
    // With local sorting off a click is a mere notice. The rows stay as given, with Porca on top
    // where an ascending sort by name would have put arruela, and sortColumn() stays -1, meaning
    // no column.
    grid.setLocalSorting(false);
    int clicked = -1;
    QObject::connect(&grid, &DataGrid::titleClicked, [&](int c) { clicked = c; });
    clickTitle(1);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(grid.gridModel()->value(0, 1), QStringLiteral("Porca"));
    EXPECT_EQ(grid.sortColumn(), -1);
    // Records the column and sets the header's arrow for data that is taken to be in that order
    // already.
    grid.showSortIndicator(1, Qt::DescendingOrder); // the owner sorted through its query
    EXPECT_EQ(grid.sortColumn(), 1);
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(grid.gridModel()->value(0, 1), QStringLiteral("Porca"));
}

TEST_F(GridTest, SortingKeepsTheCurrentRecord)
{
    // Ascending by name gives arruela, Bucha, Parafuso, Porca, so Bucha moves from row 3 to row 1.
    // The check goes through currentRow() because the current row has to follow the record, not
    // stay at its old number.
    grid.setCurrentRow(3); // Bucha
    grid.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(grid.gridModel()->value(grid.currentRow(), 1), QStringLiteral("Bucha"));
}

TEST(GridModelTest, CheckBoxColumnStoresItsValuesAndStyleHookColours)
{
    GridModel m;
    GridColumn sel{QStringLiteral("")};
    sel.checkBox = true;
    sel.editable = true;
    m.setColumns({sel, {QStringLiteral("Nome")}, {QStringLiteral("ativo"), 0, false}});
    m.setRows({{QStringLiteral("0"), QStringLiteral("A"), 1}, {QStringLiteral("0"), QStringLiteral("B"), 0}});
    // The hook looks at another column of the same row, so one flag colours the whole row: row 0
    // holds 1 and is left alone, row 1 holds 0 and turns red. It captures m by reference and
    // therefore must not be called after m is gone.
    m.setCellStyleHook([&](int row, int, CellStyle &s) {
        if (m.value(row, 2).toInt() == 0)
            s.textColor = Qt::red;
    });

    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsUserCheckable);
    // Qt::Checked has the value 2, yet the cell receives the text "1". The model translates on
    // writing and again on reading, so the data keeps the "0" and "1" form it was filled with.
    EXPECT_TRUE(m.setData(m.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(m.value(1, 0), QStringLiteral("1"));
    EXPECT_TRUE(m.isChecked(1, 0));
    EXPECT_EQ(m.data(m.index(1, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(m.setData(m.index(1, 1), QStringLiteral("x"), Qt::EditRole)) << "data columns are read-only";

    EXPECT_EQ(m.data(m.index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Where the hook sets no colour the role has to be an invalid variant, which leaves the choice
    // to the view's palette.
    EXPECT_FALSE(m.data(m.index(0, 1), Qt::ForegroundRole).isValid());
}

TEST(GridCheckBoxes, MouseClickTicksTheSelectionColumnAndThePaintHookDrawsCells)
{
    DataGrid grid;
    GridColumn sel{QStringLiteral("")};
    sel.checkBox = true;
    sel.editable = true;
    sel.width = 41;
    grid.setColumns({sel, {QStringLiteral("Nome"), 100}});
    grid.setRows({{QStringLiteral("0"), QStringLiteral("A")}, {QStringLiteral("0"), QStringLiteral("B")}});
    QList<QPair<int, int>> painted;
    // Records each call and takes over column 1 only. Returning false leaves the cell to the
    // normal drawing, which column 0 needs for its check box; returning true says that the cell is
    // finished.
    grid.setCellPaintHook([&](QPainter *p, const QStyleOptionViewItem &o, int row, int column) {
        painted.append({row, column});
        if (column != 1)
            return false;
        p->fillRect(o.rect, Qt::red);
        return true;
    });
    grid.resize(200, 120);
    grid.show();
    // Positions and mouse events are dependable only once the window is really on screen, so the
    // test stops here if it never appears.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    const QRect cell = grid.visualRect(grid.gridModel()->index(1, 0));
    // Rebuilds enough of the item's style option to ask the style where it puts the check
    // indicator. The click must land on the box itself, whose place differs between styles, so a
    // fixed offset into the cell would not do.
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.rect = cell;
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = grid.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &grid);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(grid.gridModel()->value(1, 0), QStringLiteral("1"));
    // The other row is read too, to show that the tick reached the clicked row alone.
    EXPECT_EQ(grid.gridModel()->value(0, 0), QStringLiteral("0"));

    // grab() renders the grid at once, so the hook has run for the visible cells before the list
    // and the image are examined.
    const QImage image = grid.grab().toImage();
    EXPECT_TRUE(painted.contains(qMakePair(0, 1)));
    // visualRect answers in viewport coordinates, while the image covers the whole grid with its
    // header. The point is therefore mapped to the grid and then multiplied by the pixel ratio: at
    // a ratio of 2, the point (90, 40) is pixel (180, 80).
    const QPoint inName = grid.viewport()->mapTo(&grid, grid.visualRect(grid.gridModel()->index(0, 1)).center());
    EXPECT_EQ(image.pixelColor(inName * image.devicePixelRatio()), QColor(Qt::red));
}

TEST(GridModelTest, DisplayTextsFollowTheLibraryFormats)
{
    // The model is never handed these settings; it picks them up from the shared object, so they
    // must be in place before the texts are read.
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    GridModel m;
    m.setColumns({{QStringLiteral("v")}});
    m.setRows({{QVariant()}, {2.5}, {QDate(2024, 10, 7)}, {QStringLiteral("Código")}});
    // A null shows as no text at all. The other rows cover a decimal comma, a date with the day
    // first and a string passed through unchanged.
    EXPECT_EQ(m.data(m.index(0, 0)).toString(), QString());
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), QStringLiteral("2,5"));
    EXPECT_EQ(m.data(m.index(2, 0)).toString(), QStringLiteral("07/10/2024"));
    EXPECT_EQ(m.data(m.index(3, 0)).toString(), QStringLiteral("Código"));
}

TEST_F(GridTest, HeaderMenuSortsAndSpeaksTheLocalisersLanguage)
{
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(Localizer::fileName()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two languages are announced and the localiser takes the one at position 1, counted from 0,
    // which is why the section is Language1. It translates a single key, so the other two menu
    // entries must fall back to their English texts one by one.
    file.write("[Languages]\nCount=2\n[Language1]\nGridSortDescending=Classificar decrescente\n");
    // Closing writes the buffered text to disk; the localiser opens the file by itself and would
    // otherwise find it incomplete.
    file.close();
    Localizer localizer;
    ASSERT_TRUE(localizer.loadFromFolder(dir.path()));
    // Loading alone changes no text. The menu asks for its texts through the active localiser, so
    // this has to come before the menu is opened.
    localizer.setActive(true);

    QHeaderView *h = grid.horizontalHeader();
    const QPoint at(h->sectionViewportPosition(1) + 5, 5);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
    // The menu must open without blocking: sendEvent returns while it is still up, and the test
    // then finds it as the active popup.
    QApplication::sendEvent(h->viewport(), &click);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Sort Ascending"), QStringLiteral("Classificar decrescente"),
                                  QStringLiteral("Clear Sorting")}));
    // Entry 1 is the descending one, as the list above has just confirmed. Triggering it must sort
    // the column that was under the pointer, not column 0.
    menu->actions().at(1)->trigger();
    menu->close();
    EXPECT_EQ(grid.sortColumn(), 1);
    // Letters before case: arruela sorts among the A's, not after every capital.
    EXPECT_EQ(column(grid.gridModel(), 1), (QVariantList{QStringLiteral("Porca"), QStringLiteral("Parafuso"),
                                                         QStringLiteral("Bucha"), QStringLiteral("arruela")}));
}

TEST_F(GridTest, FooterTextTakesRoomUnderTheRows)
{
    // The height is measured before, with and after the footer. Events are processed before each
    // new measurement so that a pending layout can take effect.
    const int before = grid.viewport()->height();
    grid.setFooterText(0, QStringLiteral("Total:4"));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.footerText(0), QStringLiteral("Total:4"));
    EXPECT_LT(grid.viewport()->height(), before);
    // Clearing the one footer text must give the whole strip back, down to the same height as
    // before.
    grid.setFooterText(0, QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.viewport()->height(), before);
}

// Rows kept by someone else (a query): the grid reads them on demand and writes marks back.
class ListSource : public GridRowSource {
public:
    // Public so that a test can change the rows behind the grid's back, as a re-opened query
    // would.
    QList<QVariantList> rows;
    int rowCount() const override { return int(rows.size()); }
    // The first row speaks for the others, so they must have the same length. The empty case is
    // answered separately because first() may not be called on an empty list.
    int columnCount() const override { return rows.isEmpty() ? 0 : int(rows.first().size()); }
    QVariant value(int r, int c) const override { return rows.at(r).at(c); }
    void setValue(int r, int c, const QVariant &v) override { rows[r][c] = v; }
};

TEST(GridRowSourceTest, ColumnsShowTheirFieldsAndMarksGoToTheSource)
{
    // The grid is given a bare pointer. The source is declared before the grid, so it is destroyed
    // after it.
    ListSource source;
    // The marks come in three forms, the number 0, a null and the text "1", to test how each is
    // read and inverted.
    source.rows = {{0, 7, QStringLiteral("Porca")}, {QVariant(), 8, QStringLiteral("Bucha")},
                   {QStringLiteral("1"), 9, QStringLiteral("Arruela")}};
    DataGrid grid;
    GridColumn sel;
    sel.checkBox = true;
    sel.editable = true;
    sel.field = 0;
    GridColumn name{QStringLiteral("Nome")};
    // A column names the source field it shows: grid column 1 reads field 2, and field 1 with 7, 8
    // and 9 appears nowhere. The column without a field reads null in each row.
    name.field = 2;
    GridColumn unbound{QStringLiteral("Nada")};
    grid.setColumns({sel, name, unbound});
    grid.setRowSource(&source);
    EXPECT_EQ(grid.gridModel()->rowCount(), 3);
    EXPECT_EQ(column(grid.gridModel(), 1), (QVariantList{"Porca", "Bucha", "Arruela"}));
    EXPECT_EQ(column(grid.gridModel(), 2), (QVariantList{QVariant(), QVariant(), QVariant()}));
    EXPECT_EQ(grid.currentRow(), 0);

    // Invert: "0" becomes "1", anything else (a null included) "0"; the current row stays.
    grid.setCurrentRow(1);
    // Row 0 holds the number 0, which counts as "0" and becomes the text "1". The null and the "1"
    // both end as "0".
    grid.markAll(0, MarkAll::Invert);
    EXPECT_EQ(source.rows.at(0).at(0), QVariant(QStringLiteral("1")));
    EXPECT_EQ(source.rows.at(1).at(0), QVariant(QStringLiteral("0")));
    EXPECT_EQ(source.rows.at(2).at(0), QVariant(QStringLiteral("0")));
    EXPECT_EQ(grid.currentRow(), 1);
    // The indicator follows the current row; rows carry no numbers.
    grid.setShowIndicator(true);
    EXPECT_EQ(grid.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), QString());
    grid.markAll(0, MarkAll::Check);
    EXPECT_TRUE(grid.gridModel()->isChecked(1, 0));
    grid.markAll(0, MarkAll::Uncheck);
    EXPECT_FALSE(grid.gridModel()->isChecked(2, 0));
    // A tick in the grid lands in the source.
    grid.model()->setData(grid.model()->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(source.rows.at(2).at(0), QVariant(QStringLiteral("1")));

    // The source changed its rows (re-opened): the grid reads them again; it never sorts them.
    source.rows.removeFirst();
    grid.refreshRows();
    EXPECT_EQ(column(grid.gridModel(), 1), (QVariantList{"Bucha", "Arruela"}));
    grid.sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(column(grid.gridModel(), 1), (QVariantList{"Bucha", "Arruela"}));

    grid.setSelectionColors(Qt::white, QColor(10, 36, 106));
    // Colours are read from the inactive and the active palette group, since a selection must keep
    // its look when the window loses activation.
    EXPECT_EQ(grid.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(10, 36, 106));
    EXPECT_EQ(grid.palette().color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::white));

    // Replaces the columns by one for each name, bound by position: column 1 now reads field 1, so
    // the first remaining row gives 8 where the same column gave a name before.
    grid.setColumnsForFields({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(grid.gridModel()->column(1).caption, QStringLiteral("B"));
    EXPECT_EQ(grid.gridModel()->value(0, 1), QVariant(8));
}

} // namespace

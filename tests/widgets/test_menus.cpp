// Tool-bar buttons never take the focus; context-menu shortcuts act while their control,
// or a widget inside it, has the focus, and the nearest menu wins.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QStyleOptionMenuItem>
#include <QVBoxLayout>

#include "platform/widgets/application.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/form.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "tests/support/application.h"

using namespace vorne::ui;

namespace {

// Drives a small form with simulated mouse clicks and key presses to check where focus stays and
// which context menu answers a key. The form holds a tool bar, a panel wrapping one line edit, a
// separate line edit and a grid, so a test can focus a control inside or outside a menu's reach.
// Handlers count calls or append to a log, and the tests compare these after the events. The last
// test sends no keys and reads the text the menu would draw.
class MenuForm : public Form {
public:
    ToolBar *toolBar;
    ToolButton *sair;
    QWidget *panel;
    QLineEdit *search;
    QLineEdit *outside;
    DataGrid *grid;

    MenuForm()
    {
        auto *layout = new QVBoxLayout(this);
        toolBar = new ToolBar(this);
        sair = toolBar->addButton(QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"), QSize(65, 26));
        panel = new QWidget(this);
        // The parent is the panel, not the form: the shortcut test needs a focusable widget inside
        // a control that has a menu.
        search = new QLineEdit(panel);
        (new QVBoxLayout(panel))->addWidget(search);
        outside = new QLineEdit(this);
        grid = new DataGrid(this);
        grid->setColumns({{QStringLiteral("Código")}});
        layout->addWidget(toolBar);
        layout->addWidget(panel);
        layout->addWidget(outside);
        layout->addWidget(grid);
    }
};

// Members are built in declaration order and destroyed in reverse, so app exists before the form
// and outlives it. A failed assertion in SetUp skips the test body, so no test runs against a form
// that was not shown.
class MenuTest : public ::testing::Test {
protected:
    Application app;
    MenuForm form;
    void SetUp() override { ASSERT_TRUE(fixture::showActive(&form)); }
};

TEST_F(MenuTest, ToolButtonClickLeavesTheFocusAndItsExitCheckAlone)
{
    int exits = 0, clicks = 0;
    form.setExitHandler(form.outside, [&] { ++exits; });
    connectGuarded(form.sair, &ToolButton::clicked, &form, [&] { ++clicks; });
    form.outside->setFocus();
    // Focus may arrive only after events are processed. The click must start from a known focus,
    // or the checks after it would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.outside->hasFocus(); }));
    QTest::mouseClick(form.sair, Qt::LeftButton);
    // Shows that the click did reach the button; otherwise unchanged focus and zero exits would
    // pass trivially.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(form.outside->hasFocus());
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(form.sair->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(form.sair->autoRaise());
    EXPECT_TRUE(form.sair->font().bold());
    EXPECT_EQ(form.sair->hint(), QStringLiteral("Fechar a tela"));
}

TEST_F(MenuTest, ShortcutActsOnlyWhileItsControlOrAChildHasFocus)
{
    auto *menu = new ContextMenu(form.panel);
    int searches = 0;
    connectGuarded(menu->addItem(QStringLiteral("&Localizar"), Qt::Key_Return), &QAction::triggered,
                   &form, [&] { ++searches; });

    form.search->setFocus(); // a child of the panel
    QTest::keyClick(form.search, Qt::Key_Return);
    EXPECT_EQ(searches, 1);
    // Qt gives the keypad key its own code, Key_Enter, yet the item registered with Key_Return
    // must fire: the count goes from 1 to 2.
    QTest::keyClick(form.search, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(searches, 2);

    // This edit is a sibling of the panel, not a child, so Return here must leave the count at 2.
    form.outside->setFocus();
    QTest::keyClick(form.outside, Qt::Key_Return);
    EXPECT_EQ(searches, 2);
}

TEST_F(MenuTest, NearestMenuWinsAndDisabledItemsDoNothing)
{
    // Both menus claim Return, and the grid is a child of the form, so with the grid focused
    // either one could answer.
    auto *formMenu = new ContextMenu(&form);
    auto *gridMenu = new ContextMenu(form.grid);
    QStringList log;
    QAction *formOk = formMenu->addItem(QStringLiteral("OK"), Qt::Key_Return);
    QAction *formSair = formMenu->addItem(QStringLiteral("&Sair"), Qt::Key_Escape);
    QAction *gridOk = gridMenu->addItem(QStringLiteral("OK"), Qt::Key_Return);
    QAction *gridF3 = gridMenu->addItem(QStringLiteral("&Pesquisar"), Qt::Key_F3);
    connectGuarded(formOk, &QAction::triggered, &form, [&] { log << QStringLiteral("form ok"); });
    connectGuarded(formSair, &QAction::triggered, &form, [&] { log << QStringLiteral("form sair"); });
    connectGuarded(gridOk, &QAction::triggered, &form, [&] { log << QStringLiteral("grid ok"); });
    connectGuarded(gridF3, &QAction::triggered, &form, [&] { log << QStringLiteral("grid f3"); });

    form.grid->setFocus();
    QTest::keyClick(form.grid, Qt::Key_Return);
    QTest::keyClick(form.grid, Qt::Key_Escape); // only the form's menu has Esc
    gridF3->setEnabled(false);
    QTest::keyClick(form.grid, Qt::Key_F3);
    // No menu is attached to this edit itself, so the same Return now reaches the form's menu.
    form.outside->setFocus();
    QTest::keyClick(form.outside, Qt::Key_Return);
    // Comparing the whole list checks order and absence together: a second reaction to the first
    // Return would add an extra "form ok", and the disabled F3 would add "grid f3".
    EXPECT_EQ(log, (QStringList{QStringLiteral("grid ok"), QStringLiteral("form sair"),
                                QStringLiteral("form ok")}));
}

TEST_F(MenuTest, OneMenuServesSeveralControls)
{
    auto *menu = new ContextMenu(form.grid);
    // The constructor already ties the menu to the grid; this adds a second control to the same
    // menu and items.
    menu->attachTo(form.outside);
    int hits = 0;
    connectGuarded(menu->addItem(QStringLiteral("&Pesquisar"), Qt::Key_F3), &QAction::triggered, &form,
                   [&] { ++hits; });
    form.outside->setFocus();
    QTest::keyClick(form.outside, Qt::Key_F3);
    form.search->setFocus();
    QTest::keyClick(form.search, Qt::Key_F3);
    // Two F3 presses but one hit: the search edit is not inside either attached control.
    EXPECT_EQ(hits, 1);
    menu->detachFrom(form.outside);
    form.outside->setFocus();
    QTest::keyClick(form.outside, Qt::Key_F3);
    EXPECT_EQ(hits, 1);
}

// The menu shows Enter as a Brazilian keyboard labels it, not as Qt's "Return", with or
// without modifiers; other keys keep their usual names.
TEST_F(MenuTest, ShortcutsReadAsOnTheKeyboard)
{
    struct Case {
        QKeySequence key;
        QString shown;
    };
    // The Escape row takes its expected text from Qt, so it holds whatever name Qt gives that key.
    const Case cases[] = {
        {QKeySequence(Qt::Key_Return), QStringLiteral("Enter")},
        {QKeySequence(Qt::Key_Enter), QStringLiteral("Enter")},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QStringLiteral("Ctrl+Enter")},
        {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)},
        {QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("Ctrl+P")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContextMenu::shortcutText(c.key), c.shown) << c.shown.toStdString();

    // What the menu draws for an item: its caption, a tab, the key.
    struct ShownMenu : ContextMenu {
        using ContextMenu::ContextMenu;
        // Fills the style option as QMenu does before painting. initStyleOption is protected,
        // hence the derived class.
        QString shown(QAction *action)
        {
            QStyleOptionMenuItem option;
            initStyleOption(&option, action);
            return option.text;
        }
    };
    auto *menu = new ShownMenu(form.grid);
    EXPECT_EQ(menu->shown(menu->addItem(QStringLiteral("OK"), QKeySequence(Qt::Key_Return))),
              QStringLiteral("OK\tEnter"));
    // An item without a key gets no trailing tab, just its caption.
    EXPECT_EQ(menu->shown(menu->addItem(QStringLiteral("Sair"))), QStringLiteral("Sair"));
}

} // namespace

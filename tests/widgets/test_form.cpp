// Form mechanics with real windows and real key events: the Enter rule, key preview, exit
// handlers and modal showing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/core/exception.h"
#include "platform/widgets/application.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/form.h"
#include "platform/widgets/messagebox.h"
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "tests/support/application.h"

using namespace vorne;
using namespace vorne::ui;

namespace {

// A window with three edits in tab order, a memo and a grid, as the report and list
// windows have them.
class TestForm : public Form {
public:
    QLineEdit *edit1, *edit2, *edit3;
    QPlainTextEdit *memo;
    DataGrid *grid;

    TestForm()
    {
        auto *layout = new QVBoxLayout(this);
        // Qt's tab order follows the order in which the children are created, so this sequence is
        // what the focus tests rely on. The form is the parent and deletes them.
        edit1 = new QLineEdit(this);
        edit2 = new QLineEdit(this);
        edit3 = new QLineEdit(this);
        memo = new QPlainTextEdit(this);
        grid = new DataGrid(this);
        // The casts give the braced list a single element type; the loop could not deduce one from
        // three different pointer types.
        for (QWidget *w : {static_cast<QWidget *>(edit1), static_cast<QWidget *>(edit2),
                           static_cast<QWidget *>(edit3), static_cast<QWidget *>(memo),
                           static_cast<QWidget *>(grid)})
            layout->addWidget(w);
        grid->setColumns({{QStringLiteral("Código")}, {QStringLiteral("Nome")},
                          {QStringLiteral("Ativo")}});
        // Two rows and three columns are enough to tell a wrap to the first column from a step to
        // the next row.
        grid->setRows({{1, QStringLiteral("Parafuso"), 1}, {2, QStringLiteral("Porca"), 0}});
        setEnterAsTab(true);
    }
};

class FormTest : public ::testing::Test {
protected:
    // The members are built in this order and destroyed in reverse. The application object
    // therefore exists before the form and outlives it, and the list that the hook writes to is
    // still there while the form is torn down.
    Application app;
    MessageBoxInterceptor boxes;
    QStringList hooked;
    TestForm form;

    void SetUp() override
    {
        // What a handler lets escape ends up in this list, so a test can compare the reported
        // texts, or see that nothing was reported.
        app.setExceptionHook([this](const std::exception &e) { hooked.append(messageOf(e)); });
        // Focus changes and key events behave as for a user only in an active window. Both waits
        // are assertions, because each test starts from focus in edit1.
        ASSERT_TRUE(fixture::showActive(&form));
        form.edit1->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.edit1->hasFocus(); }));
    }
};

TEST_F(FormTest, EnterMovesThroughTheEditsLikeTab)
{
    QTest::keyClick(form.edit1, Qt::Key_Return);
    EXPECT_TRUE(form.edit2->hasFocus());
    // The keypad sends a different key code, Key_Enter instead of Key_Return, and the rule has to
    // know both.
    QTest::keyClick(form.edit2, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(form.edit3->hasFocus());
    // The key was consumed: nothing reached the edit (no returnPressed side effects).
    EXPECT_TRUE(form.edit3->text().isEmpty());
}

TEST_F(FormTest, EnterStaysPutWhenTheRuleIsOff)
{
    form.setEnterAsTab(false);
    QTest::keyClick(form.edit1, Qt::Key_Return);
    EXPECT_TRUE(form.edit1->hasFocus());
    EXPECT_TRUE(form.isVisible()); // and QDialog's Enter/Esc defaults are off
    QTest::keyClick(form.edit1, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(FormTest, MemoTakesEnterOnlyWhenAllowed)
{
    form.memo->setFocus();
    // First round: the Return moves the focus to the grid and must leave no line break behind.
    // Otherwise the final text would have two breaks instead of "a\nb".
    QTest::keyClicks(form.memo, QStringLiteral("a"));
    QTest::keyClick(form.memo, Qt::Key_Return);
    EXPECT_TRUE(form.grid->hasFocus()) << "without the memo exception Enter moves on";

    // From here the memo keeps the key. The caret still stands after the "a", so Return and "b"
    // continue the same text.
    form.setMemoTakesEnter(true);
    form.memo->setFocus();
    QTest::keyClick(form.memo, Qt::Key_Return);
    QTest::keyClicks(form.memo, QStringLiteral("b"));
    EXPECT_TRUE(form.memo->hasFocus());
    EXPECT_EQ(form.memo->toPlainText(), QStringLiteral("a\nb"));
}

TEST_F(FormTest, EnterInTheGridSelectsTheNextColumnAndWraps)
{
    form.grid->setFocus();
    form.grid->setCurrentRow(1);
    // From column 1 the first Return goes to 2 and the second wraps to 0. The row stays at 1,
    // since the wrap does not step down to the next record.
    form.grid->setSelectedColumn(1);
    QTest::keyClick(form.grid, Qt::Key_Return);
    EXPECT_EQ(form.grid->selectedColumn(), 2);
    QTest::keyClick(form.grid, Qt::Key_Return); // last column: back to the first
    EXPECT_EQ(form.grid->selectedColumn(), 0);
    EXPECT_EQ(form.grid->currentRow(), 1);
    EXPECT_TRUE(form.grid->hasFocus());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(FormTest, EnterInTheGridSkipsHiddenColumns)
{
    // With column 2 hidden, column 1 is the last visible one. Enter therefore wraps to 0 at once;
    // stopping on 2 would leave the selection where nobody sees it.
    form.grid->setColumnHidden(2, true);
    form.grid->setFocus();
    form.grid->setSelectedColumn(1);
    QTest::keyClick(form.grid, Qt::Key_Return);
    EXPECT_EQ(form.grid->selectedColumn(), 0);
}

TEST_F(FormTest, GridTreatedAsPlainControlMovesFocusOn)
{
    // Switches off the grid's own use of Enter, so the form's rule treats it like an edit: the
    // focus leaves and the selected column is untouched.
    form.grid->setEnterSelectsNextColumn(false);
    form.grid->setFocus();
    form.grid->setSelectedColumn(0);
    QTest::keyClick(form.grid, Qt::Key_Return);
    EXPECT_FALSE(form.grid->hasFocus());
    EXPECT_EQ(form.grid->selectedColumn(), 0);
}

TEST_F(FormTest, KeyPreviewSeesKeysFirstAndMayConsumeThem)
{
    QList<int> seen;
    // The return value decides the key's fate: true ends it here, false lets it travel on. F3 is
    // seen and stopped, while x is seen and still typed. Each key appears once in the list, so no
    // press is previewed twice.
    form.setKeyPreviewHandler([&](QKeyEvent *e) {
        seen.append(e->key());
        return e->key() == Qt::Key_F3;
    });
    QTest::keyClick(form.edit1, Qt::Key_F3);
    QTest::keyClicks(form.edit1, QStringLiteral("x"));
    EXPECT_EQ(seen, (QList<int>{Qt::Key_F3, Qt::Key_X}));
    EXPECT_EQ(form.edit1->text(), QStringLiteral("x"));
}

TEST_F(FormTest, ControlKeyHandlerRunsAfterThePreviewForItsControlOnly)
{
    QStringList log;
    form.setKeyPreviewHandler([&](QKeyEvent *e) {
        // F3 alone is logged, so the Return further down leaves no entry of its own.
        if (e->key() == Qt::Key_F3)
            log << QStringLiteral("form");
        return false;
    });
    // Bound to edit2, and asked only after the preview has let the key pass. F3 in edit1 logs
    // "form"; in edit2 it logs "form" and then "edit2".
    form.setKeyHandler(form.edit2, [&](QKeyEvent *e) {
        if (e->key() != Qt::Key_F3)
            return false;
        log << QStringLiteral("edit2");
        return true;
    });
    QTest::keyClick(form.edit1, Qt::Key_F3);
    form.edit2->setFocus();
    // Shift makes no difference here because both handlers compare key() and ignore the modifiers.
    QTest::keyClick(form.edit2, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(form.edit2, Qt::Key_Return); // not its key: the Enter rule still acts
    EXPECT_EQ(log, (QStringList{QStringLiteral("form"), QStringLiteral("form"), QStringLiteral("edit2")}));
    EXPECT_TRUE(form.edit3->hasFocus());
}

TEST_F(FormTest, KeyPreviewThatRaisesIsReportedAndConsumesTheKey)
{
    // The exception has to be caught around the handler, since it must not travel through Qt's
    // event delivery. keyClick returns normally and the text arrives at the hook once.
    form.setKeyPreviewHandler([](QKeyEvent *e) -> bool {
        if (e->key() == Qt::Key_F3)
            throw Exception(QStringLiteral("lookup failed"));
        return false;
    });
    QTest::keyClick(form.edit1, Qt::Key_F3);
    EXPECT_EQ(hooked, QStringList{QStringLiteral("lookup failed")});
}

TEST_F(FormTest, ExitHandlerRunsWhenFocusMovesOn)
{
    QStringList log;
    // Logging the edit's text shows that the handler runs with the typed value already in place,
    // which a field check depends on.
    form.setExitHandler(form.edit1, [&] { log << QStringLiteral("edit1:") + form.edit1->text(); });
    QTest::keyClicks(form.edit1, QStringLiteral("12"));
    QTest::keyClick(form.edit1, Qt::Key_Tab);
    EXPECT_EQ(log, QStringList{QStringLiteral("edit1:12")});
    EXPECT_TRUE(form.edit2->hasFocus());
    // Focus that moves between other controls runs nothing more.
    QTest::keyClick(form.edit2, Qt::Key_Tab);
    EXPECT_EQ(log.size(), 1);
}

TEST_F(FormTest, FailingExitCheckKeepsTheFocusAndReportsByKind)
{
    // Both failures must hold the focus in the same way; they differ in what the hook receives,
    // one text for the error and nothing for the silent abort.
    struct Case {
        const char *name;
        std::function<void()> fail;
        QStringList reported;
    };
    const Case cases[] = {
        {"error", [] { throw Exception(QStringLiteral("Código inválido")); },
         {QStringLiteral("Código inválido")}},
        {"silent abort", [] { abortSilently(); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts afresh, with an empty report and the focus back in edit1.
        hooked.clear();
        form.edit1->setFocus();
        form.setExitHandler(form.edit1, c.fail);
        int edit2Exits = 0;
        // A rejected exit may bring the focus back from edit2, which looks like leaving edit2. Its
        // handler counts such calls, and the count must stay 0.
        form.setExitHandler(form.edit2, [&] { ++edit2Exits; });
        QTest::keyClick(form.edit1, Qt::Key_Return); // Enter as Tab, like a Tab press
        EXPECT_TRUE(form.edit1->hasFocus());
        EXPECT_EQ(hooked, c.reported);
        EXPECT_EQ(edit2Exits, 0) << "returning the focus must not run the other field's check";
        // An empty function removes a handler. The one on edit2 refers to edit2Exits, which ends
        // with this round, so it must not stay installed.
        form.setExitHandler(form.edit1, {});
        form.setExitHandler(form.edit2, {});
    }
}

TEST_F(FormTest, FocusLeavingForAnotherWindowRunsNoCheck)
{
    int exits = 0;
    form.setExitHandler(form.edit1, [&] { ++exits; });
    QWidget other;
    // The focus leaves edit1 because another window becomes active, not because the user moves on
    // inside the form, so the field is not yet considered finished.
    ASSERT_TRUE(fixture::showActive(&other));
    EXPECT_EQ(exits, 0);
}

TEST_F(FormTest, ClearingTheActiveControlRunsTheCheckAndPropagatesItsFailure)
{
    QTest::keyClicks(form.edit1, QStringLiteral("99"));
    // The check fails only while the text is "99". The call comes from code rather than from a
    // key, so the exception goes to the caller, and the focus and the active control stay as they
    // were.
    form.setExitHandler(form.edit1, [&] {
        if (form.edit1->text() == QStringLiteral("99"))
            throw Exception(QStringLiteral("Você não possui direitos"));
    });
    EXPECT_THROW(form.setActiveControl(nullptr), Exception);
    EXPECT_TRUE(form.edit1->hasFocus());
    EXPECT_EQ(form.activeControl(), form.edit1);
    EXPECT_TRUE(hooked.isEmpty()) << "the caller gets the exception, not the hook";

    form.edit1->setText(QStringLiteral("1"));
    int runs = 0;
    // Setting a handler replaces the earlier one, so this run counts and cannot fail. Afterwards
    // the form has no active control.
    form.setExitHandler(form.edit1, [&] { ++runs; });
    form.setActiveControl(nullptr);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form.activeControl(), nullptr);
}

TEST_F(FormTest, SetActiveControlMovesFocusAfterOneCheck)
{
    int runs = 0;
    form.setExitHandler(form.edit1, [&] { ++runs; });
    // The check runs before the move, and the focus change that follows must not run it again: the
    // count is 1, not 2.
    form.setActiveControl(form.edit3);
    EXPECT_TRUE(form.edit3->hasFocus());
    EXPECT_EQ(runs, 1);
}

TEST(FormShowing, ModalResultEndsTheNestedLoop)
{
    Application app;
    Form form;
    // showModal() does not return until the window is done, so the action is queued first and
    // fires inside its nested loop.
    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(form.isShowingModal());
        form.setModalResult(ModalResult::Ok);
    });
    EXPECT_EQ(form.showModal(), ModalResult::Ok);
    EXPECT_FALSE(form.isVisible());

    // The same form is shown a second time, which also proves that the Ok of the first showing is
    // not carried over.
    QTimer::singleShot(0, &form, [&] { form.close(); });
    EXPECT_EQ(form.showModal(), ModalResult::Cancel) << "closing the window cancels";
}

TEST(FormShowing, NonModalCloseHidesOrFrees)
{
    Application app;
    auto *kept = new Form;
    kept->showNonModal();
    kept->close();
    EXPECT_FALSE(kept->isVisible());
    // A QPointer turns null when its object is destroyed, so it can be asked safely after the form
    // is gone. The wait allows for a deletion that happens after close() has returned.
    QPointer<Form> freed = new Form;
    freed->setCloseAction(Form::CloseAction::Free);
    freed->showNonModal();
    freed->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return freed.isNull(); }));
    // By default closing only hides the window, so this one still exists and belongs to the test.
    delete kept;
}

TEST(FormShowing, AVisibleWindowCannotBecomeModal)
{
    Application app;
    Form form;
    form.showNonModal();
    // The refusal must come before a nested loop is entered; with nothing queued to end one, the
    // call would not return.
    EXPECT_THROW(form.showModal(), Exception);
}

} // namespace

namespace {

// Composite controls deliver keys to an inner editor or to themselves through a focus
// proxy; the Enter rule must see them either way.
TEST(FormComposite, EnterLeavesEditableComboAndSpinBox)
{
    Application app;
    Form form;
    // This is a plain Form without the TestForm constructor, so the rule has to be switched on
    // here.
    form.setEnterAsTab(true);
    auto *layout = new QVBoxLayout(&form);
    auto *combo = new QComboBox(&form);
    combo->setEditable(true);
    combo->addItems({QStringLiteral("1"), QStringLiteral("12")});
    auto *spin = new QSpinBox(&form);
    auto *last = new QLineEdit(&form);
    layout->addWidget(combo);
    layout->addWidget(spin);
    layout->addWidget(last);
    ASSERT_TRUE(fixture::showActive(&form));
    combo->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    // The key goes to whichever widget really holds the focus, as a keyboard would send it, so the
    // test need not know how the control arranges its inner editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(spin->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(last->hasFocus());
}

} // namespace

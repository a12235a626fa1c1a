// TNumEdit driven by real key, focus and mouse events, with pt-BR separators (comma for
// decimals, full stop for thousands).

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>
#include <ostream>

#include "forms/numedit.h"
#include "platform/core/format.h"
#include "tests/support/application.h"

// Readable failure messages.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Counts the beeps instead of sounding them.
class ProbeEdit : public TNumEdit {
public:
    using TNumEdit::TNumEdit;
    // Adds up over the whole test. Tests that care about one step set it back to zero first, or
    // expect the running total.
    int Beeps = 0;

protected:
    void Beep() override { ++Beeps; }
};

// A window with the numeric edit and a plain edit to move the focus to.
class NumEditTest : public ::testing::Test {
protected:
    // The edit is created before the plain edit, so Tab goes from the first to the second. The
    // window must be active before a test starts, because a widget in an inactive window does not
    // receive the keyboard focus.
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QHBoxLayout(window.get());
        edit = new ProbeEdit(window.get());
        edit->setMinimumWidth(200);
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Moves the focus in as the Tab key would, which also selects the whole text. Tests that need
    // a particular text or caret therefore set it after this call.
    void focusEdit()
    {
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
    }

    // Owns the window and, through Qt parenting, both edits. The raw pointers below are valid for
    // as long as it is.
    std::unique_ptr<QWidget> window;
    ProbeEdit *edit = nullptr;
    QLineEdit *other = nullptr;
};

// One key press. When ascii is set, the character is what gets sent and key only documents it; key
// is sent when ascii is 0, as for Backspace, arrows and Ctrl combinations.
struct Stroke {
    Qt::Key key;
    char ascii; // 0: a key without a character
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

struct TypingCase {
    const char *name;
    int decimals;
    const char *text;
    // The start of the selection, or simply the caret position when selLength is 0.
    int selStart;
    int selLength;
    Stroke stroke;
    const char *expectText;
    int expectCaret;
    // True expects at least one beep and false expects none; the exact number is not compared.
    bool expectBeep;
};

// Caret positions count characters: in "12,34" position 3 is just before the 3.
const TypingCase typingCases[] = {
    {"DigitAtEndOfFullDecimalsRefused", 2, "12,34", 5, 0, {Qt::Key_5, '5'}, "12,34", 5, true},
    {"DigitAmongFullDecimalsPushesLastOut", 2, "12,34", 3, 0, {Qt::Key_5, '5'}, "12,53", 4, false},
    {"DigitBeforeCommaGoesIntoIntegerPart", 2, "12,34", 2, 0, {Qt::Key_5, '5'}, "125,34", 3, false},
    {"DigitIntoShortDecimals", 2, "12,3", 4, 0, {Qt::Key_5, '5'}, "12,35", 5, false},
    {"DigitReplacesSelectedDecimals", 2, "12,34", 3, 2, {Qt::Key_9, '9'}, "12,9", 4, false},
    {"FullStopJumpsPastExistingComma", 2, "12,34", 1, 0, {Qt::Key_Period, '.'}, "12,34", 3, false},
    {"CommaJumpsPastExistingComma", 2, "12,34", 0, 0, {Qt::Key_Comma, ','}, "12,34", 3, false},
    // "12345" with the caret after the 1: only two characters may follow the new comma.
    {"CommaCutsToDecimalsAfterCaret", 2, "12345", 1, 0, {Qt::Key_Comma, ','}, "1,23", 2, false},
    {"FullStopInsertedAsComma", 2, "12", 2, 0, {Qt::Key_Period, '.'}, "12,", 3, false},
    {"CommaReplacesWholeSelection", 2, "12,34", 0, 5, {Qt::Key_Comma, ','}, ",", 1, false},
    {"MinusMakesNegative", 0, "12", 1, 0, {Qt::Key_Minus, '-'}, "-12", 2, false},
    {"MinusMakesPositiveAgain", 0, "-12", 2, 0, {Qt::Key_Minus, '-'}, "12", 1, false},
    {"MinusAtStartOfNegative", 0, "-12", 0, 0, {Qt::Key_Minus, '-'}, "12", 0, false},
    {"MinusWithPartialSelection", 2, "12,50", 1, 2, {Qt::Key_Minus, '-'}, "-12,50", 2, false},
    {"MinusLeavesZeroAlone", 2, "0,00", 2, 0, {Qt::Key_Minus, '-'}, "0,00", 2, false},
    {"MinusReplacesWholeSelection", 0, "12", 0, 2, {Qt::Key_Minus, '-'}, "-", 1, false},
    {"DigitInFrontOfMinusRefused", 0, "-12", 0, 0, {Qt::Key_5, '5'}, "-12", 0, true},
    {"FullStopRefusedWithoutDecimals", 0, "12", 2, 0, {Qt::Key_Period, '.'}, "12", 2, true},
    {"CommaRefusedWithoutDecimals", 0, "12", 1, 0, {Qt::Key_Comma, ','}, "12", 1, true},
    {"LetterRefused", 2, "12", 2, 0, {Qt::Key_A, 'a'}, "12", 2, true},
    {"SpaceRefused", 2, "12", 2, 0, {Qt::Key_Space, ' '}, "12", 2, true},
    {"EnterRefused", 2, "12", 2, 0, {Qt::Key_Return, 0}, "12", 2, true},
    {"SelectAllKeyRefused", 2, "12", 2, 0, {Qt::Key_A, 0, Qt::ControlModifier}, "12", 2, true},
    {"BackspaceAtEndOfFullDecimals", 2, "12,34", 5, 0, {Qt::Key_Backspace, 0}, "12,3", 4, false},
    // Deletes the one character before the caret: nothing else goes with it.
    {"BackspaceAmongFullDecimals", 2, "12,34", 4, 0, {Qt::Key_Backspace, 0}, "12,4", 3, false},
    // Copying with nothing selected must not touch the number.
    {"CopyAmongFullDecimalsKeepsText", 2, "12,34", 4, 0, {Qt::Key_C, 0, Qt::ControlModifier}, "12,34", 4, false},
    {"ArrowKeyMovesCaret", 2, "12,34", 5, 0, {Qt::Key_Left, 0}, "12,34", 4, false},
};

class NumEditTyping : public NumEditTest, public ::testing::WithParamInterface<TypingCase> {};

// Applies one stroke to a prepared text and checks text, caret and beep. For example, "12,34" with
// the caret at 3 and a typed 5 would become "12,534"; with two decimals allowed the last digit is
// pushed out, leaving "12,53" with the caret at 4. At position 5 the same digit has nothing to
// push out and is refused.
TEST_P(NumEditTyping, KeyFilter)
{
    const TypingCase &c = GetParam();
    // Set before the text goes in, so that the text under test is not reformatted by a later
    // change of decimals.
    edit->SetDecimals(static_cast<quint8>(c.decimals));
    // Entering the edit rewrites its text with full decimals and selects it all. Focus first and
    // text second keeps a short text such as "12,3" as the case gives it.
    focusEdit();
    edit->setText(QString::fromUtf8(c.text));
    if (c.selLength > 0)
        edit->setSelection(c.selStart, c.selLength);
    else
        edit->setCursorPosition(c.selStart);
    // Drops anything counted during the preparation, so only the stroke is judged.
    edit->Beeps = 0;

    if (c.stroke.ascii)
        QTest::keyClick(edit, c.stroke.ascii, c.stroke.modifiers);
    else
        QTest::keyClick(edit, c.stroke.key, c.stroke.modifiers);

    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expectText));
    EXPECT_EQ(edit->cursorPosition(), c.expectCaret);
    EXPECT_EQ(edit->Beeps > 0, c.expectBeep) << "beeps: " << edit->Beeps;
}

INSTANTIATE_TEST_SUITE_P(Cases, NumEditTyping, ::testing::ValuesIn(typingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// From each caret position in "12" (0, 1 and 2) the first minus adds the sign and shifts the caret
// by one, and the second removes it and shifts the caret back. Value() has to follow the text at
// once.
TEST_F(NumEditTest, MinusTwiceRestoresNumberAndCaret)
{
    edit->SetDecimals(0);
    focusEdit();
    edit->setText(QStringLiteral("12"));
    for (int caret = 0; caret <= 2; ++caret) {
        edit->setCursorPosition(caret);
        QTest::keyClick(edit, '-');
        EXPECT_EQ(edit->text(), QStringLiteral("-12"));
        EXPECT_EQ(edit->Value(), -12);
        EXPECT_EQ(edit->cursorPosition(), caret + 1) << "caret stays beside the same digit";
        QTest::keyClick(edit, '-');
        EXPECT_EQ(edit->text(), QStringLiteral("12"));
        EXPECT_EQ(edit->cursorPosition(), caret);
    }
    EXPECT_EQ(edit->Beeps, 0);
}

TEST_F(NumEditTest, TypingANumberFromScratch)
{
    focusEdit(); // all text selected: the first key replaces it
    // The full stop is turned into a comma as it is typed. The number of decimals is left at the
    // edit's initial setting, which this test shows to be two.
    QTest::keyClicks(edit, QStringLiteral("-1234.5"));
    EXPECT_EQ(edit->text(), QStringLiteral("-1234,5"));
    EXPECT_DOUBLE_EQ(edit->Value(), -1234.5);
    // The 6 fills the second decimal place and the 7 would be a third, so one digit goes in and
    // exactly one beep is counted.
    QTest::keyClicks(edit, QStringLiteral("67"));
    EXPECT_EQ(edit->text(), QStringLiteral("-1234,56")) << "third decimal refused at the end";
    EXPECT_EQ(edit->Beeps, 1);
}

TEST_F(NumEditTest, KeyPressHandlerSeesTheCharacterFirst)
{
    focusEdit();
    edit->setText(QString());
    // The key arrives by reference, so what the handler writes is what the edit goes on with.
    // Typing "17x" gives "18": the 1 passes, the 7 becomes 8, and the x turns into a null
    // character and is dropped quietly.
    QObject::connect(edit, &TNumEdit::KeyPress, [](QObject *, QChar &key) {
        if (key == QLatin1Char('7'))
            key = QLatin1Char('8');
        else if (key == QLatin1Char('x'))
            key = QChar(); // dropped without a beep
    });
    QTest::keyClicks(edit, QStringLiteral("17x"));
    EXPECT_EQ(edit->text(), QStringLiteral("18"));
    EXPECT_EQ(edit->Beeps, 0);
}

TEST_F(NumEditTest, KeyDownHandlerCanConsumeTheKey)
{
    focusEdit();
    edit->setText(QStringLiteral("5"));
    edit->setCursorPosition(1);
    int seen = 0;
    // Setting key to 0 consumes the press before any character is inserted. Both presses are seen,
    // but only the 2 goes in after the 5, which gives "52".
    QObject::connect(edit, &TNumEdit::KeyDown,
                     [&](QObject *, int &key, Qt::KeyboardModifiers) {
                         ++seen;
                         if (key == Qt::Key_1)
                             key = 0;
                     });
    QTest::keyClicks(edit, QStringLiteral("12"));
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(edit->text(), QStringLiteral("52"));
}

// A text placed in the edit and the number Value() must read from it.
struct ValueCase {
    const char *name;
    const char *text;
    double value;
};

const ValueCase valueCases[] = {
    {"Plain", "12,34", 12.34},
    {"ThousandsIgnored", "1.234,5", 1234.5},
    {"Empty", "", 0},
    {"LoneMinus", "-", 0},
    {"Negative", "-0,50", -0.5},
    {"LaterCommasSkipped", "1,2,3", 1.23},
    {"TrailingComma", "12,", 12},
    {"MinusNotFirst", "a-5", 5},
    {"DoubleMinus", "--5", -5},
    {"PastedLetters", "R$ 7,5x", 7.5},
};

class NumEditValue : public NumEditTest, public ::testing::WithParamInterface<ValueCase> {};

// setText does not go through the key filter, so the reader also meets texts that typing would
// refuse. It skips what it cannot use: in "1,2,3" the first comma starts the decimals and the
// second is ignored, giving 1.23; in "a-5" the minus is not in first place, so the result is 5.
TEST_P(NumEditValue, ReadsTheText)
{
    edit->setText(QString::fromUtf8(GetParam().text));
    EXPECT_DOUBLE_EQ(edit->Value(), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumEditValue, ::testing::ValuesIn(valueCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NumEditTest, WritingValueAndDecimals)
{
    // text() holds the form for editing, without thousands separators, while DisplayText() adds
    // them. The value -1234.5 gives "-1234,50" for one and "-1.234,50" for the other.
    edit->SetValue(-1234.5);
    EXPECT_EQ(edit->text(), QStringLiteral("-1234,50"));
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("-1.234,50"));
    edit->SetShowSeparator(false);
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("-1234,50"));

    edit->SetValue(1234.56);
    // Changing the decimals rewrites the text with rounding: 1234.56 shows as "1234,6" with one
    // decimal and as "1235" with none.
    edit->SetDecimals(1);
    EXPECT_EQ(edit->text(), QStringLiteral("1234,6"));
    edit->SetDecimals(0);
    EXPECT_EQ(edit->text(), QStringLiteral("1235"));
    EXPECT_EQ(edit->DisplayText(), QStringLiteral("1235"));

    // Negative zero must not show a minus sign.
    edit->SetValue(-0.0);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));

    focusEdit();
    edit->SetValue(7);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("7")) << "focused: the new value is selected";
}

TEST_F(NumEditTest, EnteringNormalisesAndSelectsAll)
{
    // The focus is parked elsewhere first, so that focusEdit() causes a real entry. The spy is
    // created after this, which keeps earlier entries out of its count.
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    QSignalSpy entered(edit, &TNumEdit::Enter);
    edit->setText(QStringLiteral("1.234,5"));
    focusEdit();
    // Entering drops the thousands separator and fills up the decimals: "1.234,5" becomes
    // "1234,50".
    EXPECT_EQ(edit->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit->selectedText(), edit->text());
    EXPECT_EQ(entered.count(), 1);

    // Leaving and coming back counts as a second entry, so Enter is raised again.
    other->setFocus(Qt::TabFocusReason);
    focusEdit();
    EXPECT_EQ(entered.count(), 2);
}

TEST_F(NumEditTest, ClickIntoUnfocusedEditSelectsAll)
{
    edit->SetValue(42);
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    // The press that brings the focus in also sets a caret in a plain line edit. Here the whole
    // text must still be selected after the release.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("42,00"));

    // A second click, with the focus already there, just places the caret.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    EXPECT_FALSE(edit->hasSelectedText());
}

// A pair of limits, the value to leave with, and whether leaving is allowed.
struct RangeCase {
    const char *name;
    double min;
    double max;
    double value;
    bool passes;
};

// Both limits are inclusive. A range applies unless both are zero, so in the case of -5 to 0 the
// zero is a real upper limit and 1 fails.
const RangeCase rangeCases[] = {
    {"AboveMax", 1, 10, 11, false},
    {"BelowMin", 1, 10, 0, false},
    {"AtMax", 1, 10, 10, true},
    {"AtMin", 1, 10, 1, true},
    {"NoRangeWhenBothZero", 0, 0, 999, true},
    {"NegativeRange", -5, 0, 1, false},
};

class NumEditRange : public NumEditTest, public ::testing::WithParamInterface<RangeCase> {};

// Leaves the edit with Tab. A value within range moves the focus on and raises Exit once; one
// outside keeps the focus, selects the text and raises OutOfRange instead.
TEST_P(NumEditRange, LeavingChecksTheRange)
{
    const RangeCase &c = GetParam();
    edit->SetMinValue(c.min);
    edit->SetMaxValue(c.max);
    // SetValue accepts a number outside the limits unchanged, since the range is checked on
    // leaving. That is how the failing cases get their starting value.
    edit->SetValue(c.value);
    focusEdit();

    QSignalSpy exited(edit, &TNumEdit::Exit);
    QObject *sender = nullptr;
    int outOfRange = 0;
    QObject::connect(edit, &TNumEdit::OutOfRange, [&](QObject *s) {
        sender = s;
        ++outOfRange;
    });

    QTest::keyClick(edit, Qt::Key_Tab);
    // Lets anything the edit has queued while refusing the exit take effect before the focus is
    // examined.
    QCoreApplication::processEvents();

    if (c.passes) {
        EXPECT_TRUE(other->hasFocus());
        EXPECT_EQ(exited.count(), 1);
        EXPECT_EQ(outOfRange, 0);
    } else {
        EXPECT_TRUE(edit->hasFocus()) << "the focus stays in the edit";
        EXPECT_EQ(edit->selectedText(), edit->text());
        EXPECT_EQ(exited.count(), 0) << "no exit with a value out of range";
        EXPECT_EQ(outOfRange, 1);
        EXPECT_EQ(sender, edit);
        EXPECT_EQ(edit->Beeps, 0) << "the handler replaces the beep";

        // Once corrected, leaving works and raises the exit.
        edit->SetValue(c.min);
        other->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        EXPECT_TRUE(other->hasFocus());
        EXPECT_EQ(exited.count(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NumEditRange, ::testing::ValuesIn(rangeCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NumEditTest, OutOfRangeWithoutHandlerBeeps)
{
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    edit->SetValue(11);
    focusEdit();
    // Cleared so that the single beep expected below can only come from the refused exit.
    edit->Beeps = 0;
    other->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->Beeps, 1);
}

// The value 11 is outside 1 to 10, so a range check would beep. Activating another window and
// returning must raise neither Exit nor Enter, and the focus is in the edit again afterwards.
TEST_F(NumEditTest, SwitchingWindowsIsNotLeaving)
{
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    edit->SetValue(11);
    focusEdit();
    QSignalSpy exited(edit, &TNumEdit::Exit);
    QSignalSpy entered(edit, &TNumEdit::Enter);

    // A separate top-level window takes the activation, which is different from moving the focus
    // between controls of one window.
    QWidget second;
    second.show();
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(exited.count(), 0);
    EXPECT_EQ(entered.count(), 0);
    EXPECT_EQ(edit->Beeps, 0) << "no range check when another window takes the focus";
}

TEST_F(NumEditTest, TypingStopsWhenTheBoxIsFull)
{
    edit->setMinimumWidth(0);
    edit->setFixedWidth(34);
    QFont font = edit->font();
    font.setBold(true);
    font.setPixelSize(13);
    edit->setFont(font);
    // With no decimals allowed, the width of the box is the only thing that can stop a run of
    // digits.
    edit->SetDecimals(0);
    focusEdit();
    QTest::keyClicks(edit, QStringLiteral("123456789012"));
    // How many digits fit depends on the font of the machine, so the test only asks that some went
    // in, not all twelve did, and the refusal beeped.
    EXPECT_LT(edit->text().size(), 12);
    EXPECT_GT(edit->text().size(), 0);
    EXPECT_GT(edit->Beeps, 0);
}

// Where the drawn text stands: the columns holding ink darker than mid-grey, and whether any
// of it is near black.
struct Ink {
    // Both edges stay at -1 when no dark pixel is found, which the test uses to recognise an empty
    // drawing.
    int left = -1;
    int right = -1;
    bool black = false;
};

// Renders the widget into an image and scans it column by column inside a margin of 3 pixels, so
// the frame does not count as text.
Ink inkOf(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    Ink ink;
    // Skip the frame: look inside by a few pixels.
    for (int x = 3; x < image.width() - 3; ++x) {
        for (int y = 3; y < image.height() - 3; ++y) {
            const int gray = qGray(image.pixel(x, y));
            if (gray < 128) {
                // Columns are visited from left to right: the first dark pixel fixes the left
                // edge, and each later one moves the right edge along.
                if (ink.left < 0)
                    ink.left = x;
                ink.right = x;
                // Below 128 counts as ink, below 40 as black. Grey text can therefore be found as
                // ink without setting this flag.
                if (gray < 40)
                    ink.black = true;
            }
        }
    }
    return ink;
}

TEST_F(NumEditTest, UnfocusedDrawingFollowsAlignment)
{
    edit->SetValue(1234.5);
    // The alignment is examined on the drawing of the unfocused edit, so the focus has to be
    // elsewhere before the first image is taken.
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    const int width = edit->width();

    edit->SetAlignment(TNumEdit::taLeftJustify);
    const Ink left = inkOf(edit);
    edit->SetAlignment(TNumEdit::taRightJustify);
    const Ink right = inkOf(edit);
    edit->SetAlignment(TNumEdit::taCenter);
    const Ink centre = inkOf(edit);

    ASSERT_GE(left.left, 0) << "nothing drawn";
    EXPECT_LT(left.left, width / 4);
    EXPECT_GT(right.right, width * 3 / 4);
    // The middle of the ink may be up to 4 pixels away from the middle of the widget, which leaves
    // room for uneven glyph edges.
    EXPECT_NEAR((centre.left + centre.right) / 2.0, width / 2.0, 4);
    // The same text wherever it stands.
    EXPECT_NEAR(left.right - left.left, right.right - right.left, 1);
    EXPECT_TRUE(left.black);

    // "1.234,50" is one character wider than "1234,50".
    edit->SetShowSeparator(false);
    const Ink plain = inkOf(edit);
    // The alignment is still centred here, so the only difference from the earlier centred image
    // is the missing separator.
    EXPECT_LT(plain.right - plain.left, centre.right - centre.left);

    edit->setEnabled(false);
    const Ink disabled = inkOf(edit);
    EXPECT_FALSE(disabled.black) << "grey text when disabled";
}

} // namespace

int main(int argc, char **argv)
{
    fixture::application();
    // The expected texts assume a decimal comma and a full stop for thousands, whatever the
    // machine's locale, so this is set before a test runs.
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    ::testing::InitGoogleTest(&argc, argv);
    // Tests register themselves during static initialisation, so the ones defined below main run
    // as well.
    return RUN_ALL_TESTS();
}

namespace {

// Pasting goes through the same filter as typing: all of the text, or nothing and one beep.
struct PasteCase {
    const char *name;
    int decimals;
    const char *before; // selected whole before the paste
    // A QString and not a char pointer, because one case builds its text at run time from 5000
    // nines.
    QString pasted;
    const char *expectText;
    // Beeps expected from one paste. The test pastes twice without resetting the counter and
    // compares the second time with double this number.
    int expectBeeps;
};

// A refused paste leaves the old text standing even though it was selected. "3,255" with two
// decimals is refused and not shortened to "3,25", while white space around a number, as in "
// 7\r\n", is dropped and the 7 accepted.
const PasteCase pasteCases[] = {
    {"Digits", 0, "1", QStringLiteral("12"), "12", 0},
    {"DigitsAndLettersRefusedWhole", 0, "1", QStringLiteral("12abc"), "1", 1},
    // 5,000 digits would not fit the box: never "INF".
    {"MoreThanTheBoxHoldsRefusedWhole", 0, "1", QString(5000, QLatin1Char('9')), "1", 1},
    {"LineBreakOfACopiedCellDropped", 0, "1", QStringLiteral(" 7\r\n"), "7", 0},
    {"SeparatorWithoutDecimalsRefused", 0, "1", QStringLiteral("1,5"), "1", 1},
    {"DecimalsKept", 2, "1,00", QStringLiteral("3,25"), "3,25", 0},
    {"TooManyDecimalsRefused", 2, "1,00", QStringLiteral("3,255"), "1,00", 1},
    {"ControlCharacterRefused", 0, "1", QStringLiteral("1\x16" "2"), "1", 1},
    {"Negative", 2, "1,00", QStringLiteral("-4,5"), "-4,5", 0},
};

class NumEditPaste : public NumEditTest, public ::testing::WithParamInterface<PasteCase> {};

// Pastes the same text by Ctrl+V and by the context menu, starting from the same selected text,
// and expects the same result from both.
TEST_P(NumEditPaste, GoesThroughTheFilter)
{
    const PasteCase &c = GetParam();
    // The preview's page box: 34 pixels, bold 13-pixel font.
    edit->setMinimumWidth(0);
    // The cases with decimals get 120 pixels, so that only the rule under test can refuse them and
    // not the narrow box.
    edit->setFixedWidth(c.decimals ? 120 : 34);
    QFont font = edit->font();
    font.setBold(true);
    font.setPixelSize(13);
    edit->setFont(font);
    edit->SetDecimals(quint8(c.decimals));
    focusEdit();
    // Ctrl+V, as the user pastes.
    edit->setText(QString::fromUtf8(c.before));
    // setText leaves nothing selected; selecting everything makes the paste a replacement and not
    // an insertion.
    edit->selectAll();
    QApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expectText));
    EXPECT_EQ(edit->Beeps, c.expectBeeps);
    // The context menu's Paste does the same.
    edit->setText(QString::fromUtf8(c.before));
    edit->selectAll();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
    // Sent directly to the edit, so the menu opens without a real mouse. The wait below gives it
    // time to become the active popup and keeps a pointer to it.
    QApplication::sendEvent(edit, &menuEvent);
    QMenu *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }));
    // Found by the object name Qt gives the Paste action of a line edit's standard menu, which
    // does not depend on the language of its caption.
    QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    menu->close();
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.expectText));
    // For a refused text this is 2: one beep from Ctrl+V and one from the menu.
    EXPECT_EQ(edit->Beeps, 2 * c.expectBeeps);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumEditPaste, ::testing::ValuesIn(pasteCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A lone minus sign (what is left of "-5" after a backspace) is a sign too: nothing goes in
// front of it, typed or pasted ("25-" is no number). Found by fuzz_numedit.
TEST_F(NumEditTest, NothingInFrontOfALoneMinus)
{
    edit->SetDecimals(0);
    focusEdit();
    edit->setText(QStringLiteral("-"));
    edit->setCursorPosition(0);
    // With the caret at 0, a digit would produce "2-", so it is refused with a beep. The paste
    // below is refused in the same way, which makes the two beeps checked later.
    QTest::keyClick(edit, Qt::Key_2);
    EXPECT_EQ(edit->text(), QStringLiteral("-"));
    edit->setCursorPosition(0);
    edit->PasteText(QStringLiteral("25"));
    EXPECT_EQ(edit->text(), QStringLiteral("-"));
    EXPECT_EQ(edit->Beeps, 2);
    // After the sign, digits go in as usual.
    edit->setCursorPosition(1);
    edit->PasteText(QStringLiteral("25"));
    EXPECT_EQ(edit->text(), QStringLiteral("-25"));
}

} // namespace

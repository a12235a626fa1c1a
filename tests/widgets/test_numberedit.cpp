// The code fields: whole numbers, empty while 0, display format "0", value follows typing.

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "platform/core/format.h"
#include "platform/widgets/numberedit.h"
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "tests/support/application.h"

using namespace vorne::ui;

namespace {

// Types into and sets values on two numeric edits, then compares the text shown with the value
// held. A plain line edit beside them takes the focus away, because leaving a field is what
// switches its text to the display form. Each test starts with a new window and Brazilian format
// settings.
class NumberEditTest : public ::testing::Test {
protected:
    QWidget window;
    // The window is declared first because it is the parent of these edits, and it deletes them
    // when destroyed.
    IntegerEdit *edit = new IntegerEdit(&window);
    NumberEdit *company = new NumberEdit(&window);
    QLineEdit *other = new QLineEdit(&window);
    void SetUp() override
    {
        // Replaces shared settings before each test; the decimal test relies on the comma as
        // separator.
        vorne::formatSettings() = vorne::FormatSettings::brazil();
        auto *l = new QVBoxLayout(&window);
        l->addWidget(edit);
        l->addWidget(company);
        l->addWidget(other);
        company->setDecimalPlaces(2);
        ASSERT_TRUE(fixture::showActive(&window));
    }
};

TEST_F(NumberEditTest, ZeroShowsNothingAndCodesShowWholeNumbers)
{
    EXPECT_EQ(edit->text(), QString());
    edit->setValue(0);
    EXPECT_EQ(edit->text(), QString());
    edit->setValue(1234);
    EXPECT_EQ(edit->text(), QStringLiteral("1234")) << "format \"0\": no thousands separator";
    EXPECT_EQ(edit->intValue(), 1234);
    // The value follows the text at once, while the blank display is checked after the focus has
    // moved on.
    edit->setText(QStringLiteral("0")); // as the report window resets the material field
    EXPECT_EQ(edit->value(), 0.0);
    other->setFocus();
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(NumberEditTest, TypingWholeNumbersOnly)
{
    edit->setFocus();
    // The letter and the comma are dropped, so the digits join up as 125. Three backspaces then
    // empty the field, which reads as 0.
    QTest::keyClicks(edit, QStringLiteral("12a,5"));
    EXPECT_EQ(edit->text(), QStringLiteral("125"));
    EXPECT_EQ(edit->value(), 125.0);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->value(), 0.0);
    other->setFocus();
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(NumberEditTest, DecimalEditKeepsDecimalsBehindTheDisplayFormat)
{
    company->setFocus();
    // The final 6 would be a third decimal and is refused, leaving 12,70.
    QTest::keyClicks(company, QStringLiteral("12,706"));
    EXPECT_EQ(company->text(), QStringLiteral("12,70")) << "two decimal places at most";
    EXPECT_DOUBLE_EQ(company->value(), 12.7);
    other->setFocus();
    EXPECT_EQ(company->text(), QStringLiteral("13")) << "shown with the display format \"0\"";
    EXPECT_DOUBLE_EQ(company->value(), 12.7);
    company->setFocus();
    // The text is rebuilt from the kept value 12.7, so neither the rounded 13 nor the typed
    // trailing zero comes back.
    EXPECT_EQ(company->text(), QStringLiteral("12,7"));
}

} // namespace

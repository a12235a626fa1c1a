// The window that offers to stop a long operation: hidden for quick ones, shown after its
// delay, and "Cancelar" or Esc make the next poll say stop.

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "platform/widgets/cancelwindow.h"
#include "tests/support/application.h"

using vorne::ui::CancelWindow;

namespace {

TEST(CancelWindow, ShowsAfterTheDelayAndStopsOnCancelOrEsc)
{
    CancelWindow janela(QStringLiteral("Consultando..."), 500);
    EXPECT_FALSE(janela.poll(100));
    EXPECT_EQ(janela.window(), nullptr); // a quick operation never shows it

    EXPECT_FALSE(janela.poll(600));
    ASSERT_NE(janela.window(), nullptr);
    EXPECT_TRUE(janela.window()->isVisible());
    EXPECT_TRUE(janela.window()->isModal());
    auto *cancelar = janela.window()->findChild<QPushButton *>(QStringLiteral("Cancelar"));
    ASSERT_NE(cancelar, nullptr);
    EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar"));
    QTest::mouseClick(cancelar, Qt::LeftButton);
    EXPECT_TRUE(janela.poll(700));
    EXPECT_TRUE(janela.poll(750)); // until the operation ends

    janela.finish();
    EXPECT_FALSE(janela.window()->isVisible());
    EXPECT_FALSE(janela.poll(100));

    // The next long operation: Esc.
    EXPECT_FALSE(janela.poll(600));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.window()));
    QTest::keyClick(janela.window(), Qt::Key_Escape);
    EXPECT_TRUE(janela.poll(650));
    janela.finish();
}

} // namespace

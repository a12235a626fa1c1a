// Every handler runs guarded: what escapes goes to the application object, which ignores
// the silent abort, calls the hook when one is installed, or shows a standard error box.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>

#include "platform/core/exception.h"
#include "platform/widgets/application.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/messagebox.h"
#include <QApplication>
#include <QTest>
#include <QWidget>

#include "tests/support/application.h"

using namespace vorne;
using namespace vorne::ui;

namespace {

class GuardedTest : public ::testing::Test {
protected:
    // Built first, so that the guarded calls of a test find an application object. The interceptor
    // collects message boxes that would otherwise block the run.
    Application app;
    MessageBoxInterceptor boxes;
    QStringList hooked;

    // Called by the tests that want a hook and left out of the set-up, because others need the
    // fallback to the message box.
    void installHook()
    {
        app.setExceptionHook([this](const std::exception &e) { hooked.append(messageOf(e)); });
    }
};

TEST_F(GuardedTest, ReusesTheHostsQApplication)
{
    // The test program already has a QApplication. The wrapper uses it without owning it, and a
    // second wrapper is refused with an exception while this one lives.
    EXPECT_FALSE(app.ownsQApplication());
    EXPECT_EQ(Application::instance(), &app);
    EXPECT_THROW(Application second, Exception);
}

TEST_F(GuardedTest, ExceptionFromAClickedHandlerReachesTheHook)
{
    installHook();
    QPushButton button;
    int calls = 0;
    // click() runs the connected handlers before it returns, so the results can be checked at
    // once. An installed hook takes the place of the box, hence no message.
    connectGuarded(&button, &QPushButton::clicked, &button, [&] {
        ++calls;
        throw Exception(QStringLiteral("Código inválido"));
    });
    button.click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hooked, QStringList{QStringLiteral("Código inválido")});
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(GuardedTest, SilentAbortGoesNowhere)
{
    installHook();
    QPushButton button;
    // The abort is an exception as well, and it does stop the handler, but neither the hook nor a
    // box may hear of it.
    connectGuarded(&button, &QPushButton::clicked, &button, [] { abortSilently(); });
    button.click();
    EXPECT_TRUE(hooked.isEmpty());
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST_F(GuardedTest, WithoutHookAStandardErrorBoxShowsTheText)
{
    QPushButton button;
    connectGuarded(&button, &QPushButton::clicked, &button,
                   [] { throw std::runtime_error("disk full"); });
    button.click();
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(boxes.messages()[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("disk full"));
}

TEST_F(GuardedTest, RemovedHookFallsBackToTheBox)
{
    installHook();
    app.clearExceptionHook();
    EXPECT_FALSE(app.hasExceptionHook());
    // runGuarded returns false when the function threw, whichever way the failure was then
    // reported.
    EXPECT_FALSE(runGuarded([] { throw Exception(QStringLiteral("x")); }));
    EXPECT_TRUE(hooked.isEmpty());
    EXPECT_EQ(boxes.messages().size(), 1);
}

TEST_F(GuardedTest, HookThatRaisesIsShownNotPropagated)
{
    // The hook fails while handling "first". The box shows the hook's own text, and the second
    // exception goes no further than the first.
    app.setExceptionHook([](const std::exception &) { throw Exception(QStringLiteral("ORA-00942")); });
    EXPECT_FALSE(runGuarded([] { throw Exception(QStringLiteral("first")); }));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("ORA-00942"));
}

TEST_F(GuardedTest, NonStandardExceptionIsReportedToo)
{
    installHook();
    // An int is no std::exception, yet the hook takes one by reference, so it must be given a
    // substitute. Only the number of reports is checked, not the wording.
    EXPECT_FALSE(runGuarded([] { throw 42; }));
    EXPECT_EQ(hooked.size(), 1);
}

TEST_F(GuardedTest, HandlersTakeTheSignalArgumentsTheyWant)
{
    QPushButton button;
    // Only a checkable button sends true with its first click; otherwise the argument would be
    // false and equal to the starting value of seen.
    button.setCheckable(true);
    bool seen = false;
    int plain = 0;
    connectGuarded(&button, &QPushButton::clicked, &button, [&](bool checked) { seen = checked; });
    connectGuarded(&button, &QPushButton::clicked, &button, [&] { ++plain; });
    button.click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(plain, 1);
}

// The count rises before the throw, so a test can tell a handler that ran and failed from one that
// was never called.
struct Receiver : QObject {
    int clicks = 0;
    void onClick() { ++clicks; throw Exception(QStringLiteral("member")); }
};

TEST_F(GuardedTest, MemberFunctionHandler)
{
    installHook();
    QPushButton button;
    Receiver receiver;
    connectGuarded(&button, &QPushButton::clicked, &receiver, &Receiver::onClick);
    button.click();
    EXPECT_EQ(receiver.clicks, 1);
    EXPECT_EQ(hooked, QStringList{QStringLiteral("member")});
}

TEST(GuardedWithoutApplication, ShowsTheStandardBox)
{
    // Uses no fixture, because that would create an Application. The check also shows that earlier
    // tests left no instance registered.
    ASSERT_EQ(Application::instance(), nullptr);
    MessageBoxInterceptor boxes;
    EXPECT_FALSE(runGuarded([] { throw Exception(QStringLiteral("early")); }));
    // A silent abort stays silent here too, so the list holds one message and not two.
    EXPECT_FALSE(runGuarded([] { abortSilently(); }));
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages()[0].text, QStringLiteral("early"));
}

TEST(MessageBoxes, CaptionsAndARealModalBoxClosedFromATimer)
{
    EXPECT_EQ(messageCaption(MessageKind::Error), QStringLiteral("Erro"));
    EXPECT_EQ(messageCaption(MessageKind::Warning), QStringLiteral("Aviso"));
    EXPECT_EQ(messageCaption(MessageKind::Information), QStringLiteral("Informação"));

    QString seenTitle, seenText;
    // showMessage blocks in the box's own event loop, so the timer is set beforehand and fires
    // while the box is open. Pressing OK there lets showMessage return, with both texts already
    // copied.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("vorneMessageBox"));
        seenTitle = box->windowTitle();
        seenText = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    showMessage(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                MessageKind::Warning);
    EXPECT_EQ(seenTitle, QStringLiteral("Aviso"));
    EXPECT_EQ(seenText, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
}

} // namespace

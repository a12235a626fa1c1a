// The language dispatcher and the localiser of the controls' built-in texts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/core/exception.h"
#include "platform/widgets/language.h"
#include "platform/widgets/localizer.h"

using namespace vorne::ui;

namespace {

TEST(LanguageDispatcherTest, NumbersNamesAndOutOfRange)
{
    struct Case {
        int asked;
        int active;
        const char *name;
    };
    // Outside 1 to 3 falls back to 1, as a missing setting does.
    const Case cases[] = {{1, 1, "Portuguese"}, {2, 2, "Spanish"}, {3, 3, "English"},
                          {0, 1, "Portuguese"}, {4, 1, "Portuguese"}, {-7, 1, "Portuguese"}};
    LanguageDispatcher dispatcher;
    EXPECT_EQ(dispatcher.activeLanguage(), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        dispatcher.setActiveLanguage(3);
        EXPECT_EQ(dispatcher.setActiveLanguage(c.asked), c.active);
        EXPECT_EQ(dispatcher.activeLanguage(), c.active);
        EXPECT_EQ(dispatcher.activeLanguageName(), QString::fromLatin1(c.name));
    }
}

QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = QDir(dir.path()).filePath(Localizer::fileName());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Count languages named L0, L1, ... each translating GridNoData to "no data <i>".
QByteArray fileWith(int count)
{
    QByteArray s = "; test file\n[Languages]\nCount=" + QByteArray::number(count) + "\n";
    for (int i = 0; i < count; ++i)
        s += "Name" + QByteArray::number(i) + "=L" + QByteArray::number(i) + "\n";
    for (int i = 0; i < count; ++i)
        s += "[Language" + QByteArray::number(i) + "]\nGridNoData=no data " + QByteArray::number(i) + "\n";
    return s;
}

TEST(LocalizerTest, PositionOneRule)
{
    struct Case {
        int languages;
        int selected; // -1: no translation
    };
    // Position 1 of those defined; with fewer, the last one; with none, no translation.
    const Case cases[] = {{0, -1}, {1, 0}, {2, 1}, {3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.languages);
        QTemporaryDir dir;
        writeFile(dir, fileWith(c.languages));
        Localizer localizer;
        ASSERT_TRUE(localizer.loadFromFolder(dir.path()));
        EXPECT_EQ(localizer.languages().size(), c.languages);
        EXPECT_EQ(localizer.languageIndex(), c.selected);
        EXPECT_EQ(Localizer::defaultLanguagePosition(c.languages), c.selected);
        localizer.setActive(true);
        const QString expected = c.selected < 0 ? QStringLiteral("<No data to display>")
                                                : QStringLiteral("no data %1").arg(c.selected);
        EXPECT_EQ(builtinText(BuiltinText::GridNoData), expected);
    }
    EXPECT_EQ(Localizer::active(), nullptr) << "a destroyed localiser deactivates";
    EXPECT_EQ(builtinText(BuiltinText::GridNoData), QStringLiteral("<No data to display>"));
}

TEST(LocalizerTest, FormatDetails)
{
    QTemporaryDir dir;
    // Case-insensitive groups and header keys, values taken literally (commas included),
    // the first of two equal keys, CRLF line ends, a key missing in the language.
    writeFile(dir, "[LANGUAGES]\r\ncount=2\r\n[language1]\r\nGridSortAscending = Classificar, crescente \r\n"
                   "GridSortAscending=second\r\n");
    Localizer localizer;
    ASSERT_TRUE(localizer.loadFromFolder(dir.path()));
    localizer.setActive(true);
    EXPECT_EQ(builtinText(BuiltinText::GridSortAscending), QStringLiteral("Classificar, crescente"));
    EXPECT_EQ(builtinText(BuiltinText::GridSortDescending), QStringLiteral("Sort Descending"));
    localizer.setActive(false);
    EXPECT_EQ(builtinText(BuiltinText::GridSortAscending), QStringLiteral("Sort Ascending"));
}

TEST(LocalizerTest, MissingFileIsNoFailureUnreadableOneRaises)
{
    QTemporaryDir dir;
    Localizer localizer;
    EXPECT_FALSE(localizer.loadFromFolder(dir.path()));
    EXPECT_EQ(localizer.languageIndex(), -1);
    EXPECT_THROW(localizer.loadFromFile(QDir(dir.path()).filePath(QStringLiteral("nothing.ini"))),
                 vorne::Exception);

    // A name that exists but cannot be read as a file (a folder of that name; tests may
    // run as root, where permission bits do not stop reading).
    ASSERT_TRUE(QDir(dir.path()).mkdir(Localizer::fileName()));
    try {
        localizer.loadFromFolder(dir.path());
        ADD_FAILURE() << "expected an exception";
    } catch (const vorne::Exception &e) {
        EXPECT_TRUE(e.message().contains(Localizer::fileName())) << e.message().toStdString();
    }
}

} // namespace

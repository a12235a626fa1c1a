// TF_Preview on a five-page test report, driven by real key and mouse events while
// Execute runs its modal loop.

#include <gtest/gtest.h>

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>

#include "forms/f_preview.h"
#include "forms/numedit.h"
#include "platform/report_engine/archive.h"
#include "platform/report_engine/output.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/report_engine/pipeline.h"
#include "platform/report_engine/report.h"
#include "platform/report_engine/report_viewer.h"
#include "platform/widgets/application.h"
#include "platform/widgets/toolbar.h"
#include "tests/support/application.h"

// Defined in the global namespace because GoogleTest looks for PrintTo in the namespace of the
// printed type, and QString is a global class.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using vorne::report::ReportViewer;
using ZoomSetting = ReportViewer::ZoomSetting;

// Messages of the exceptions that reached the application object.
QStringList &handledErrors()
{
    // One list for the whole program, filled by the exception hook set in main. SetUp empties it
    // and TearDown requires it to be empty, so a test that provokes an error has to clear it after
    // checking it.
    static QStringList errors;
    return errors;
}

constexpr int RowCount = 120; // 24 detail lines a page: five pages
// Follows from the row count and the layout: 120 rows at 24 a page. Changing a band height in
// makeLayout can change the rows per page, and then this number and RowsPerPage no longer fit.
constexpr int PageCount = 5;

// Builds the report without data: a title in the page header, one line per row in the detail band
// and the page number in the footer. The caller attaches the pipeline, so the same layout serves
// both fixed and open-ended data.
std::unique_ptr<vorne::report::Report> makeLayout()
{
    using namespace vorne::report;
    auto report = std::make_unique<Report>();
    report->setDocumentName(QStringLiteral("Teste"));

    Band &header = report->pageHeader();
    header.setHeight(15);
    auto &title = header.addItem<Label>(QStringLiteral("Titulo"));
    title.setCaption(QStringLiteral("Relatório de teste"));
    title.setGeometry(QRectF(0, 2, 100, 6));

    Band &detail = report->detail();
    detail.setHeight(10);
    auto &line = detail.addItem<DataText>(QStringLiteral("Linha"));
    // Must match the column name of the pipelines below.
    line.setField(QStringLiteral("LINHA"));
    line.setGeometry(QRectF(0, 1, 50, 6));

    Band &footer = report->pageFooter();
    footer.setHeight(10);
    auto &page = footer.addItem<SystemVariable>(QStringLiteral("Pagina"));
    // Prints both the page number and the total, as in "Página 5 de 5". The archive test looks for
    // that text on the last page.
    page.setVariable(SystemVariableKind::PageNofM);
    page.setGeometry(QRectF(0, 1, 60, 6));
    return report;
}

// Fills the given pipeline with rows 1 to 120 and attaches it by address. The caller still owns it
// and must keep it alive for as long as the report is being generated.
std::unique_ptr<vorne::report::Report> makeReport(vorne::report::MemoryPipeline &pipeline)
{
    auto report = makeLayout();
    pipeline.setColumns({QStringLiteral("LINHA")});
    for (int i = 1; i <= RowCount; ++i)
        pipeline.addRow({i});
    report->setDataPipeline(&pipeline);
    return report;
}

// Rows 1, 2, ... up to an end the test sets while the report is being made, as a query whose
// last rows have not arrived yet: the report is as long as the test needs it to be, whatever
// the machine's pace.
class OpenEndedPipeline : public vorne::report::DataPipeline {
public:
    // A limit far beyond what a test reads, so the report does not end until the test sets an end.
    static constexpr int Open = std::numeric_limits<int>::max();
    // Exclusive: with end at 3, the rows are 0, 1 and 2. The tests set it ahead of the current row
    // while generation is under way.
    int end = Open;
    int row = 0;  // the current row, 0-based

    void first() override { row = 0; }
    // Moving on stops at end, so calls past the last row leave the position at end and eof() true.
    void next() override { row = std::min(row + 1, end); }
    bool eof() const override { return row >= end; }
    QVariant fieldValue(const QString &name) const override
    {
        // The name is compared without regard to case, and an unknown one throws.
        if (name.compare(QStringLiteral("LINHA"), Qt::CaseInsensitive) != 0)
            throw vorne::Exception(QStringLiteral("Campo '%1' não encontrado").arg(name));
        // Values count from 1 while row counts from 0, so the first row yields 1. Past the end the
        // result is an invalid QVariant.
        return eof() ? QVariant() : QVariant(row + 1);
    }
};

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        handledErrors().clear();
        report = makeReport(pipeline);
        preview = std::make_unique<TF_Preview>();
    }

    // Exceptions that Qt event handling passes to the application object do not fail a test by
    // themselves. This check turns any error left in the list into a failure and shows its text.
    void TearDown() override { EXPECT_TRUE(handledErrors().isEmpty()) << handledErrors().join(u'\n').toStdString(); }

    // Runs steps once the preview is open and showing page 1, then closes it unless the
    // steps did. Execute returns only when the window has closed.
    void runOpen(const std::function<void()> &steps)
    {
        // Set inside the timer callback, so that the check after Execute can tell a window that
        // closed early from one in which the callback ran.
        bool ran = false;
        // Execute blocks in its modal loop, so the steps must be queued before it is called. The
        // timer fires inside that loop, with the preview as context, and is dropped if the preview
        // is destroyed first.
        QTimer::singleShot(0, preview.get(), [&] {
            // Visible alone is not enough: the steps send keys to the page box, so the preview
            // must also have finished opening and given the box the focus.
            const bool opened = QTest::qWaitFor([&] {
                return preview->isVisible() && preview->Executed && preview->NumEdit1->hasFocus();
            });
            EXPECT_TRUE(opened) << "the preview did not open with the page box focused";
            if (opened)
                steps();
            ran = true;
            // Runs even when a fatal assertion leaves the steps early, because that only returns
            // from the steps themselves. If the window stayed open, Execute would not return and
            // the test would hang.
            if (preview->isVisible())
                preview->close();
        });
        preview->Execute(report.get());
        EXPECT_TRUE(ran);
        EXPECT_FALSE(preview->isVisible());
    }

    // Pages after the first are made from the event loop, so a test that needs the last page or
    // the final count waits here. The fatal checks leave this helper only, not the steps that call
    // it.
    void waitForAllPages()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer()->isGenerating(); }));
        ASSERT_EQ(viewer()->pageCount(), PageCount);
    }

    // Looked up at each call and not stored, as are the two scroll bars below.
    ReportViewer *viewer() const { return preview->ppViewer1; }
    QScrollBar *vertical() const { return viewer()->verticalScrollBar(); }
    QScrollBar *horizontal() const { return viewer()->horizontalScrollBar(); }

    void chooseZoom(const QString &item)
    {
        const int index = preview->AdrockComboBox1->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        preview->AdrockComboBox1->setFocus(Qt::TabFocusReason);
        // Setting the index from code does not emit activated, which Qt keeps for choices by the
        // user. The signal is therefore emitted by hand afterwards.
        preview->AdrockComboBox1->setCurrentIndex(index);
        emit preview->AdrockComboBox1->activated(index); // as a choice from the list
    }

    // Members are destroyed in reverse order: the preview first, then the report, then the data it
    // reads. The declaration order keeps the report from outliving the rows attached in SetUp.
    vorne::report::MemoryPipeline pipeline;
    std::unique_ptr<vorne::report::Report> report;
    std::unique_ptr<TF_Preview> preview;
};

TEST_F(PreviewTest, OpensOnFirstPageAtPageWidth)
{
    runOpen([&] {
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Visualização"));
        // The window state is a set of flags, so the maximised bit is tested on its own.
        EXPECT_TRUE(preview->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(preview->isModal());
        EXPECT_EQ(viewer()->currentPage(), 1);
        EXPECT_EQ(viewer()->zoomSetting(), ZoomSetting::PageWidth);
        EXPECT_EQ(preview->AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        EXPECT_EQ(preview->NumEdit1->text(), QStringLiteral("1"));
        EXPECT_EQ(preview->NumEdit1->selectedText(), QStringLiteral("1"));
        EXPECT_EQ(vertical()->value(), 0);

        // The status text changes while pages are being made. Waiting for the end keeps the label
        // and the viewer's text from being compared halfway through a change.
        waitForAllPages();
        EXPECT_EQ(preview->L_Status->text(), viewer()->statusText());
        EXPECT_NE(preview->L_Status->text(), QStringLiteral("..."));
    });
}

TEST_F(PreviewTest, TypedPageAndPageButtons)
{
    runOpen([&] {
        TNumEdit *box = preview->NumEdit1;
        // The box opens with its "1" selected, so the typed 3 replaces it and does not make "13".
        QTest::keyClick(box, '3');
        QTest::keyClick(box, Qt::Key_Return);
        // Shown once made (the rest of the report is made from the event loop).
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer()->currentPage() == 3; }));
        EXPECT_EQ(box->text(), QStringLiteral("3"));
        EXPECT_TRUE(box->hasFocus());
        waitForAllPages();

        // The order matters, because each click starts from the page the previous one left. From
        // page 3 the steps are next to 4, back to 3, last to 5 and first to 1.
        const struct {
            vorne::ui::ToolButton *button;
            int page;
        } clicks[] = {{preview->SpeedButton5, 4}, {preview->SpeedButton4, 3},
                      {preview->SpeedButton6, PageCount}, {preview->SpeedButton3, 1}};
        for (const auto &click : clicks) {
            QTest::mouseClick(click.button, Qt::LeftButton);
            EXPECT_EQ(viewer()->currentPage(), click.page) << click.button->toolTip().toStdString();
            EXPECT_EQ(box->Value(), click.page);
            EXPECT_TRUE(box->hasFocus()) << "buttons leave the focus in the page box";
        }

        // Beyond the last page: the viewer stops at the last, and the box says so.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("9"));
        QTest::keyClick(box, Qt::Key_Return);
        // Page 9 does not exist, so the view stops at page 5 and the box is corrected to match.
        EXPECT_EQ(viewer()->currentPage(), PageCount);
        EXPECT_EQ(box->Value(), PageCount);
        // Nothing is selected explicitly this time. Whether the 9 replaces the 5 or makes 59 with
        // it, the number lies beyond the last page and the box must return to 5, although the
        // current page does not change.
        QTest::keyClicks(box, QStringLiteral("9"));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->Value(), PageCount) << "already on the last page";
    });
}

TEST_F(PreviewTest, LeavingThePageBoxGoesToThePage)
{
    runOpen([&] {
        QTest::keyClick(preview->NumEdit1, '2');
        // No Enter here: leaving the box is enough to request the page. The page itself may still
        // have to be made, hence the wait below.
        QTest::keyClick(preview->NumEdit1, Qt::Key_Tab);
        EXPECT_TRUE(preview->AdrockComboBox1->hasFocus());
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer()->currentPage() == 2; }));
    });
}

TEST_F(PreviewTest, PageNumberWithDecimalsIsAnErrorAndKeepsThePage)
{
    runOpen([&] {
        // setText goes past the key filter of the box, which is how a number with decimals gets in
        // for this test.
        preview->NumEdit1->setText(QStringLiteral("2,5")); // as pasted
        QTest::keyClick(preview->NumEdit1, Qt::Key_Return);
        EXPECT_EQ(viewer()->currentPage(), 1);
        // The error reaches the application's hook exactly once, and its text quotes the rejected
        // input.
        ASSERT_EQ(handledErrors().size(), 1);
        EXPECT_TRUE(handledErrors().front().contains(QStringLiteral("2,5")))
            << handledErrors().front().toStdString();
        // The error was expected, so it is removed before TearDown looks at the list.
        handledErrors().clear();
    });
}

// Scroll positions by name, because the length of the scroll bar is known only once the window is
// open. PreviewKeys::position turns them into numbers.
enum class Place { Top, Bottom, TenStepsDown, TenStepsUpFromBottom, OneStepDown, OneStepUpFromBottom };

// One key press in the page box, with the page and scroll position before it and those expected
// after it.
struct KeyCase {
    const char *name;
    int startPage;
    Place startAt;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expectPage;
    Place expectAt;
};

const KeyCase keyCases[] = {
    {"PageDownAtBottomShowsTopOfNext", 2, Place::Bottom, Qt::Key_PageDown, Qt::NoModifier, 3, Place::Top},
    {"PageDownInsidePageScrolls", 2, Place::Top, Qt::Key_PageDown, Qt::NoModifier, 2, Place::TenStepsDown},
    {"PageDownAtBottomOfLastPageStays", PageCount, Place::Bottom, Qt::Key_PageDown, Qt::NoModifier, PageCount, Place::Bottom},
    {"PageUpAtTopShowsBottomOfPrevious", 3, Place::Top, Qt::Key_PageUp, Qt::NoModifier, 2, Place::Bottom},
    {"PageUpInsidePageScrolls", 3, Place::Bottom, Qt::Key_PageUp, Qt::NoModifier, 3, Place::TenStepsUpFromBottom},
    {"PageUpAtTopOfFirstPageStays", 1, Place::Top, Qt::Key_PageUp, Qt::NoModifier, 1, Place::Top},
    {"CtrlEndGoesToLastPage", 2, Place::Bottom, Qt::Key_End, Qt::ControlModifier, PageCount, Place::Top},
    {"CtrlHomeGoesToFirstPage", 4, Place::Bottom, Qt::Key_Home, Qt::ControlModifier, 1, Place::Top},
    {"CtrlShiftEndOnlyScrolls", 2, Place::Top, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 2, Place::Bottom},
    {"CtrlAltHomeOnlyScrolls", 2, Place::Bottom, Qt::Key_Home, Qt::ControlModifier | Qt::AltModifier, 2, Place::Top},
    {"EndScrollsToBottom", 2, Place::Top, Qt::Key_End, Qt::NoModifier, 2, Place::Bottom},
    {"HomeScrollsToTop", 2, Place::Bottom, Qt::Key_Home, Qt::NoModifier, 2, Place::Top},
    {"DownScrollsOneStep", 2, Place::Top, Qt::Key_Down, Qt::NoModifier, 2, Place::OneStepDown},
    {"UpScrollsOneStep", 2, Place::Bottom, Qt::Key_Up, Qt::NoModifier, 2, Place::OneStepUpFromBottom},
};

class PreviewKeys : public PreviewTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    // Results are kept within the scroll bar. With a maximum of 500 and a step of 20, ten steps
    // down is 200, ten steps up from the bottom is 300 and one step up is 480.
    int position(Place place) const
    {
        const int max = vertical()->maximum();
        const int step = vertical()->singleStep();
        switch (place) {
        case Place::Top: return 0;
        case Place::Bottom: return max;
        case Place::TenStepsDown: return std::min(max, 10 * step);
        case Place::TenStepsUpFromBottom: return std::max(0, max - 10 * step);
        case Place::OneStepDown: return std::min(max, step);
        case Place::OneStepUpFromBottom: return std::max(0, max - step);
        }
        // Not a position the scroll bar can have here, so a value outside the enumeration would
        // show up as a failed comparison.
        return -1;
    }
};

TEST_P(PreviewKeys, PageBoxKey)
{
    const KeyCase &c = GetParam();
    runOpen([&] {
        // With all pages made, page 5 really is the last one, and no page is added while a key is
        // being tested.
        waitForAllPages();
        // A page taller than the window, with room for ten steps and more.
        ASSERT_GT(vertical()->maximum(), 10 * vertical()->singleStep());
        // The page is chosen first and the scroll position second, so a scroll caused by changing
        // the page cannot undo the starting point.
        viewer()->gotoPage(c.startPage);
        vertical()->setValue(position(c.startAt));

        QTest::keyClick(preview->NumEdit1, c.key, c.modifiers);

        EXPECT_EQ(viewer()->currentPage(), c.expectPage);
        // The expected position is worked out after the key, from the scroll bar as it is for the
        // page now shown.
        EXPECT_EQ(vertical()->value(), position(c.expectAt));
        EXPECT_EQ(preview->NumEdit1->Value(), c.expectPage);
        EXPECT_TRUE(preview->NumEdit1->hasFocus());
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewKeys, ::testing::ValuesIn(keyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PreviewTest, SidewaysKeysScrollAcross)
{
    runOpen([&] {
        // At 150% the page is wider than the window, which gives the horizontal bar somewhere to
        // go. The next line makes sure of it before the keys are tried.
        chooseZoom(QStringLiteral("150%"));
        ASSERT_GT(horizontal()->maximum(), horizontal()->singleStep());
        QTest::keyClick(preview->NumEdit1, Qt::Key_Right);
        EXPECT_EQ(horizontal()->value(), horizontal()->singleStep());
        QTest::keyClick(preview->NumEdit1, Qt::Key_Left);
        EXPECT_EQ(horizontal()->value(), 0);
    });
}

TEST_F(PreviewTest, ZoomList)
{
    runOpen([&] {
        const struct {
            const char *item;
            ZoomSetting setting;
            // Zero marks the settings that have no fixed percentage; for those only the kind of
            // zoom is compared.
            int percent;
        } choices[] = {
            {"Página Inteira", ZoomSetting::WholePage, 0},
            {"10%", ZoomSetting::Percentage, 10},
            {"75%", ZoomSetting::Percentage, 75},
            {"150%", ZoomSetting::Percentage, 150},
            {"Largura da Página", ZoomSetting::PageWidth, 0},
        };
        for (const auto &choice : choices) {
            chooseZoom(QString::fromUtf8(choice.item));
            EXPECT_EQ(viewer()->zoomSetting(), choice.setting) << choice.item;
            if (choice.percent) {
                EXPECT_EQ(viewer()->zoomPercentage(), choice.percent) << choice.item;
            }
            // Choosing an item hands the focus back to the page box, so the paging keys work again
            // without a click.
            EXPECT_TRUE(preview->NumEdit1->hasFocus()) << "focus back in the page box after " << choice.item;
        }

        chooseZoom(QStringLiteral("Tamanho Normal"));
        // "Tamanho Normal" and "100%" must come to the same setting. The first result is
        // remembered, the zoom is changed in between, and the second is compared with it.
        const double normal = viewer()->scale();
        const ZoomSetting normalSetting = viewer()->zoomSetting();
        chooseZoom(QStringLiteral("Largura da Página"));
        // If the page width gave the same scale as the normal size, the comparison below would
        // pass even when choosing "100%" did nothing.
        ASSERT_NE(viewer()->scale(), normal) << "the test needs a window wider than the real page";
        chooseZoom(QStringLiteral("100%"));
        EXPECT_EQ(viewer()->scale(), normal);
        EXPECT_EQ(viewer()->zoomSetting(), normalSetting);
        EXPECT_EQ(viewer()->zoomPercentage(), 100);
    });
}

TEST_F(PreviewTest, ShortcutsMoveTheFocusAndZoomByKeyboard)
{
    runOpen([&] {
        QTest::keyClick(preview->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(preview->AdrockComboBox1->hasFocus());
        // The next item of the list, chosen with the keyboard.
        QTest::keyClick(preview->AdrockComboBox1, Qt::Key_Down);
        // The list stands at page width when the preview opens and whole page is the item after
        // it, so a single Down reaches it. Choosing it with the keyboard also returns the focus to
        // the page box.
        EXPECT_EQ(viewer()->zoomSetting(), ZoomSetting::WholePage);
        EXPECT_TRUE(preview->NumEdit1->hasFocus());

        QTest::keyClick(preview->NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(preview->AdrockComboBox1->hasFocus());
        // Ctrl+G is the way back without changing the zoom. It also selects the number, ready to
        // be typed over.
        QTest::keyClick(preview->AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(preview->NumEdit1->hasFocus());
        EXPECT_EQ(preview->NumEdit1->selectedText(), preview->NumEdit1->text());
    });
}

TEST_F(PreviewTest, EscCloses)
{
    bool closedByKey = false;
    runOpen([&] {
        QTest::keyClick(preview->NumEdit1, Qt::Key_Escape);
        // Recorded inside the steps, because runOpen closes a window that is still open. Checking
        // afterwards could not tell the key from that fallback.
        closedByKey = QTest::qWaitFor([&] { return !preview->isVisible(); });
    });
    EXPECT_TRUE(closedByKey);
}

TEST_F(PreviewTest, CtrlPOpensThePrintDialog)
{
    runOpen([&] {
        QString seen;
        // The dialog runs its own modal loop inside the key press, so keyClick does not return
        // until it closes. The code that rejects the dialog has to be queued beforehand.
        QTimer::singleShot(0, [&] {
            const bool shown = QTest::qWaitFor([] {
                return qobject_cast<QAbstractPrintDialog *>(QApplication::activeModalWidget());
            });
            EXPECT_TRUE(shown);
            // Looked up again and tested for null: if no dialog appeared, the failure has been
            // recorded and there is nothing to reject.
            if (auto *dialog = qobject_cast<QAbstractPrintDialog *>(QApplication::activeModalWidget())) {
                // The dialog's highest page equals the full page count, so the whole report has
                // been made by the time it opens, although this test does not wait for that.
                seen = QString::number(dialog->maxPage());
                dialog->reject();
            }
        });
        QTest::keyClick(preview->NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(seen, QString::number(PageCount)) << "a print dialog for every page";
        EXPECT_TRUE(preview->isVisible()) << "cancelling the print keeps the preview open";
    });
}

// "Arquivo" keeps every page in an archive that reads back the same pages; "E-mail" hands a
// PDF and the report's title to the mail client (a stand-in xdg-email on PATH).
TEST_F(PreviewTest, ArquivoKeepsEveryPageAndEmailHandsThePdfToTheMailClient)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A small shell script that writes each argument it receives on a line of its own into the
    // file args, which the test reads back at the end.
    QFile mailer(dir.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(mailer.open(QIODevice::WriteOnly));
    mailer.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1/args'\n")
                     .arg(dir.path())
                     .toUtf8());
    // Closed before use, so the whole script is on disk when it is started, and then marked
    // executable, without which it could not be run by name.
    mailer.close();
    mailer.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
    report->setTitle(QStringLiteral("Relatório de teste"));
    QString suggested;
    // Replaces the file chooser, which would otherwise wait for a user. It keeps the suggested
    // name for the check below and answers with a name that has no extension.
    TF_Preview::EscolherArquivo = [&](QWidget *, const QString &s) {
        suggested = s;
        return dir.filePath(QStringLiteral("guardado"));
    };
    runOpen([&] {
        // Neither click waits for generation first: each action has to see to it that all pages
        // exist.
        QTest::mouseClick(preview->B_Arquivo, Qt::LeftButton);
        QTest::mouseClick(preview->B_Email, Qt::LeftButton);
    });
    // The hook is static and captures local variables of this test, so it must not be left set
    // when the test ends.
    TF_Preview::EscolherArquivo = nullptr;
    qputenv("PATH", path);

    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/ReportArchive.raf"))) << suggested.toStdString();
    // The chosen name was "guardado", so finding "guardado.raf" shows that the extension was
    // added.
    const auto kept = vorne::report::loadArchive(dir.filePath(QStringLiteral("guardado.raf")));
    ASSERT_EQ(kept->pageCount(), PageCount);
    bool lastPageNumbered = false;
    // texts() counts pages from 0, so PageCount - 1 is page 5. Its footer reads "Página 5 de 5"
    // only if the total was known when the archive was written.
    for (const vorne::report::PageText &t : kept->texts(PageCount - 1))
        lastPageNumbered = lastPageNumbered || t.text == QStringLiteral("Página 5 de 5");
    EXPECT_TRUE(lastPageNumbered);

    QFile args(dir.filePath(QStringLiteral("args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // Skipping empty parts removes the piece after the final line break, which leaves one entry
    // per argument that is not empty.
    const QStringList given = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Five arguments, of which the third is the report's title and the fifth the path of the PDF,
    // named after that title.
    ASSERT_EQ(given.size(), 5);
    EXPECT_EQ(given.at(2), QStringLiteral("Relatório de teste"));
    EXPECT_TRUE(given.at(4).endsWith(QStringLiteral("/Relatório de teste.pdf")));
}

// Rows that fail part-way, as a query whose connection drops while the report is made.
class FailingPipeline : public vorne::report::MemoryPipeline {
public:
    using MemoryPipeline::MemoryPipeline;
    // At 24 rows a page, row 60 falls on the third page. The first page is therefore finished and
    // visible before the failure happens.
    QVariant fieldValue(const QString &name) const override
    {
        if (currentRow() >= 60)
            throw vorne::Exception(QStringLiteral("conexão perdida"));
        return MemoryPipeline::fieldValue(name);
    }
};

TEST_F(PreviewTest, FailureWhileMakingLaterPagesReachesTheErrorHandler)
{
    FailingPipeline failing;
    // Replaces the report from SetUp. The rows are local to this test, and generation is over
    // before they go out of scope.
    report = makeReport(failing);
    runOpen([&] {
        // Page 1 is made as the window opens; the failure comes from the event loop later.
        EXPECT_TRUE(QTest::qWaitFor([] { return !handledErrors().isEmpty(); }));
        EXPECT_EQ(handledErrors().value(0), QStringLiteral("conexão perdida"));
        EXPECT_TRUE(preview->isVisible());
        // The preview must still answer after the failure, so a page button is pressed and the
        // first page has to be there.
        QTest::mouseClick(preview->SpeedButton3, Qt::LeftButton);
        EXPECT_EQ(viewer()->currentPage(), 1) << "the pages made before the failure stay";
        handledErrors().clear();
    });
}

// A long report is still being made behind its first page: Esc closes the window at once,
// generation stops with it and nothing is left to run from the event loop.
TEST_F(PreviewTest, EscWhileGeneratingStopsGeneration)
{
    constexpr int LongRowCount = 200000;  // some 8,000 pages: far more than one test's patience
    vorne::report::MemoryPipeline long_;
    // This already adds rows 1 to 120, which is why the loop below starts at RowCount + 1.
    report = makeReport(long_);
    for (int i = RowCount + 1; i <= LongRowCount; ++i)
        long_.addRow({i});
    bool wasGenerating = false;
    int rowAtClose = 0;
    runOpen([&] {
        // A few slices from the event loop, then Esc.
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer()->pageCount() > 3; }));
        // Taken before Esc: without it, the test could pass on a report that had simply finished.
        wasGenerating = viewer()->isGenerating();
        EXPECT_TRUE(viewer()->statusText().contains(QStringLiteral(" de %1 - gerando").arg(viewer()->pageCount())))
            << viewer()->statusText().toStdString();
        QTest::keyClick(preview->NumEdit1, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->isVisible(); }));
        // The position of the data when the window closed. If it is still the same after the
        // events below have run, nothing has gone on reading.
        rowAtClose = long_.currentRow();
    });
    EXPECT_TRUE(wasGenerating);
    // Stopping before half of the rows shows that closing did not wait for the rest of the report.
    EXPECT_LT(rowAtClose, LongRowCount / 2);
    EXPECT_FALSE(viewer()->isGenerating());
    EXPECT_EQ(viewer()->document(), nullptr);
    // Several rounds, so that an event posted while another is being handled also gets its turn. A
    // generation step still in the queue would move the data on and be caught below.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(long_.currentRow(), rowAtClose) << "rows were still read after the window closed";
}

// "Última página" (Ctrl+End) and a typed page not made yet do not wait for the report: the
// keys return at once, the window keeps answering, the status counts the pages as they are
// made and the view goes to the page once it exists. Paging back meanwhile forgets the jump.
// The keys are sent while the report is still open-ended; its end is set pages further on.
class PreviewWhileMaking : public PreviewTest {
protected:
    // The base class prepares the window and its usual report, which is then replaced by one on
    // open-ended rows. Such a report does not finish by itself: a test has to set rows.end or
    // close the window.
    void SetUp() override
    {
        PreviewTest::SetUp();
        report = makeLayout();
        report->setDataPipeline(&rows);
    }

    // Runs the event loop until `done`, or until generation ends.
    void spinUntil(const std::function<bool()> &done)
    {
        // The second condition keeps a wait from running forever once the report has ended and no
        // more pages will come. The caller therefore has to check the result itself.
        while (!done() && viewer()->isGenerating())
            QCoreApplication::processEvents();
    }

    // Must agree with the layout, where 120 rows make five pages. The tests use it to turn pages
    // into rows.
    static constexpr int RowsPerPage = 24;
    // Belongs to the derived class, so it is destroyed before the report and the preview of the
    // base. Generation has to be over when the test body ends.
    OpenEndedPipeline rows;
};

TEST_F(PreviewWhileMaking, LastPageIsShownOnceMade)
{
    runOpen([&] {
        TNumEdit *box = preview->NumEdit1;
        // A typed page not made yet, then back to the first page before it is.
        const int far = viewer()->pageCount() + 5;
        box->SetValue(far);  // typed, a number of thousands would take its separator
        QTest::keyClick(box, Qt::Key_Return);
        // The page does not exist yet, so the view stays on page 1 while the box shows the number
        // asked for.
        EXPECT_EQ(viewer()->currentPage(), 1);
        EXPECT_EQ(box->Value(), far) << "the number asked for stays while its page is made";
        // Going to the first page also withdraws the request for the far page.
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(box->Value(), 1);
        // Waits until the page asked for has been made and one more after it. A request that was
        // still pending would have moved the view by then.
        spinUntil([&] { return viewer()->pageCount() > far; });
        EXPECT_EQ(viewer()->currentPage(), 1) << "paging back forgot the page asked for";

        // The end is at least ten pages past the current row and at least 300 pages in all, so the
        // last page cannot exist yet when Ctrl+End is pressed.
        rows.end = std::max(rows.row + 10 * RowsPerPage, 300 * RowsPerPage);
        // Rounds up to whole pages: 7200 rows make 300 pages, and 7201 would make 301.
        const int last = (rows.end + RowsPerPage - 1) / RowsPerPage;
        // Counted just before the key, so an equal count afterwards shows that the key press
        // itself made no page.
        const int made = viewer()->pageCount();
        QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(viewer()->currentPage(), 1);
        EXPECT_EQ(viewer()->pageCount(), made) << "Ctrl+End made the pages itself";
        // The status names the page being made, one more than those finished, and says that the
        // jump to the last page is pending.
        EXPECT_EQ(preview->L_Status->text(),
                  QStringLiteral("Página 1 de %1 - gerando página %2 para ir à última...").arg(made).arg(made + 1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer()->isGenerating(); }, 60000));
        EXPECT_EQ(viewer()->pageCount(), last);
        EXPECT_EQ(viewer()->currentPage(), last);
        EXPECT_EQ(box->Value(), last);
        // arg() replaces both occurrences of %1, so the text reads, for example, "Página 300 de
        // 300".
        EXPECT_EQ(preview->L_Status->text(), QStringLiteral("Página %1 de %1").arg(last));
    });
}

TEST_F(PreviewWhileMaking, EscAfterLastPageStopsGenerationAtOnce)
{
    bool returnedAtOnce = false;
    int rowAtClose = 0;
    runOpen([&] {
        // Far more pages than a slice of generation makes on any machine: Esc comes first.
        rows.end = rows.row + 10000 * RowsPerPage;
        QTest::keyClick(preview->NumEdit1, Qt::Key_End, Qt::ControlModifier);
        // Read directly after the key press: still generating and still on page 1 means that
        // Ctrl+End only left a request.
        returnedAtOnce = viewer()->isGenerating() && viewer()->currentPage() == 1;
        // The event loop runs while the last page is being made...
        const int made = viewer()->pageCount();
        // At least one more page is made with the request pending, so Esc is tested in the middle
        // of the work and not before it has begun.
        spinUntil([&] { return viewer()->pageCount() > made; });
        // ...and Esc ends it.
        QTest::keyClick(preview->NumEdit1, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preview->isVisible(); }));
        rowAtClose = rows.row;
    });
    EXPECT_TRUE(returnedAtOnce) << "Ctrl+End waited for the whole report";
    EXPECT_LT(rowAtClose, rows.end);
    EXPECT_FALSE(viewer()->isGenerating());
    // Closing also drops the requested page, and 0 means that none is pending.
    EXPECT_EQ(viewer()->pendingPage(), 0);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(rows.row, rowAtClose) << "rows were still read after the window closed";
}

// "Arquivo" and "Imprime" need every page: a long report shows "Gerando página N..." first,
// and "Cancelar" there gives the action up (no archive, no print dialog) while the preview
// goes on making its pages.
TEST_F(PreviewWhileMaking, CancellingTheWaitForEveryPageGivesTheActionUp)
{
    // With no delay the progress dialog appears at once and does not depend on how long the pages
    // take. The value 800 is put back at the end.
    vorne::report::setPrintProgressDelay(0);
    QTemporaryDir dir;
    TF_Preview::EscolherArquivo = [&](QWidget *, const QString &) { return dir.filePath(QStringLiteral("guardado")); };
    bool printDialogShown = false;
    // Stands in for the print dialog and only notes that it was asked for. Cancelling the wait
    // must prevent that, so the flag has to stay false.
    vorne::report::setPrintDialogHook([&](QPrinter &) {
        printDialogShown = true;
        return false;
    });
    runOpen([&] {
        rows.end = rows.row + 10000 * RowsPerPage;
        // Both actions go through the same wait for all pages, so the same steps are applied to
        // each.
        for (QToolButton *button : {preview->B_Arquivo, preview->B_Imprime}) {
            SCOPED_TRACE(button->objectName().toStdString());
            QString label;
            QTimer watch;
            watch.setInterval(0);
            // The button click blocks inside the progress dialog's loop, so a timer watches from
            // within. It keeps the first label and cancels; once the label is filled, later ticks
            // do nothing.
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (auto *p = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()); p && label.isEmpty()) {
                    label = p->labelText();
                    p->cancel();
                }
            });
            watch.start();
            QTest::mouseClick(button, Qt::LeftButton);
            watch.stop();
            EXPECT_TRUE(label.startsWith(QStringLiteral("Gerando página"))) << label.toStdString();
            // Cancelling ends the action, not the making of pages. The next button therefore also
            // finds an unfinished report and has to wait.
            EXPECT_TRUE(viewer()->isGenerating());
        }
        EXPECT_TRUE(preview->isVisible());
        const int made = viewer()->pageCount();
        // More pages must appear after both cancellations, which proves that generation really
        // moves on and is not merely marked as running.
        spinUntil([&] { return viewer()->pageCount() > made; });
        EXPECT_GT(viewer()->pageCount(), made) << "generation stopped with the action";
    });
    // The two hooks and the delay apply beyond this test and the hooks refer to its local
    // variables, so all three are put back here.
    TF_Preview::EscolherArquivo = nullptr;
    vorne::report::setPrintDialogHook({});
    vorne::report::setPrintProgressDelay(800);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("guardado.raf"))));
    EXPECT_FALSE(printDialogShown);
}

TEST_F(PreviewTest, SecondShowingGeneratesAgain)
{
    // The first showing does nothing but open and close the window, after which the viewer holds
    // no document.
    runOpen([] {});
    EXPECT_EQ(viewer()->document(), nullptr) << "the report is let go when the window closes";
    bool regenerated = false;
    // The condition also asks for a document, which the first showing has released. It can only
    // come true once the second Execute has generated pages again.
    QTimer::singleShot(0, preview.get(), [&] {
        regenerated = QTest::qWaitFor([&] {
            return preview->Executed && viewer()->document() && viewer()->currentPage() == 1;
        });
        preview->close();
    });
    preview->Execute(report.get());
    EXPECT_TRUE(regenerated);
}

} // namespace

int main(int argc, char **argv)
{
    fixture::application();
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    // Has to live until all tests have run, because it is the object that receives exceptions
    // thrown in event handlers.
    vorne::ui::Application app;
    // Collects the messages instead of presenting them, so a test can examine an expected error
    // and TearDown can report an unexpected one.
    app.setExceptionHook([](const std::exception &e) { handledErrors().append(vorne::messageOf(e)); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

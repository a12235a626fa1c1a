// The report viewer, offscreen: progressive generation, navigation, zoom.

#include "helpers.h"

#include "platform/core/exception.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report_viewer.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace vorne::report;
using namespace vorne::report::test;

namespace {

// Dark pixels of the viewer's drawing, every second pixel: ink on the page.
int darkPixels(ReportViewer &viewer)
{
    // grab() makes the viewport paint itself into a pixmap, so the drawing code runs even with no
    // real screen.
    const QImage shot = viewer.viewport()->grab().toImage();
    int dark = 0;
    // Stepping by two both ways looks at a quarter of the pixels: 120,000 of the 480,000 in an 800
    // by 600 picture.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            dark += qGray(shot.pixel(x, y)) < 80 ? 1 : 0;
    return dark;
}


// SetUp() reads rowCount and failAtRow, and the framework has already run it with the defaults
// when a test body starts. A test that wants other values sets them and calls SetUp() again,
// before it hands the report to the viewer, because the second call destroys the first report.
class Viewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        useBrazilianFormats();
        report = loadTemplate(QStringLiteral(":/test/groups.json"));
        // Starts from an empty pipeline, or a second SetUp() would add its rows to the 1500 of the
        // first.
        pipeline = MemoryPipeline();
        pipeline.setColumns({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"});
        // Integer division makes the groups: ALMOX changes at rows 500, 1000 and 1500, and FAM
        // every 50 rows, so row 49 is in family 0 and row 50 in family 1. QTD equals the row
        // number, which the failing handler relies on.
        for (int i = 1; i <= rowCount; ++i)
            pipeline.addRow({1 + i / 500, "Central", QString::number(i / 50), QString::number(i),
                             QStringLiteral("Item %1").arg(i), double(i)});
        report->setDataPipeline(&pipeline);
        report->setHandler("RelatorioBeforePrint", [](Component &) {});
        report->setHandler("CabecalhoBeforePrint", [](Component &) {});
        // Throws while the row whose QTD is failAtRow is printed. The default of 0 turns this off,
        // as rows count from 1.
        report->setHandler("QtdPrint", [this](Component &) {
            if (failAtRow > 0 && report->currentValue("QTD").toInt() == failAtRow)
                throw vorne::Exception("dados inválidos");
        });
        viewer.resize(800, 600);
        viewer.show();
    }

    // Runs the event loop, which makes the remaining pages, for up to a minute. True means only
    // that generation has stopped, be it by finishing or by failing.
    bool waitForEnd()
    {
        return QTest::qWaitFor([&] { return !viewer.isGenerating(); }, 60000);
    }

    int rowCount = 1500;
    int failAtRow = 0;
    // Members are destroyed in reverse order, so the viewer goes first, while the report and the
    // pipeline it may still be generating from exist.
    std::unique_ptr<Report> report;
    MemoryPipeline pipeline;
    ReportViewer viewer;
};

TEST_F(Viewer, ShowsPageOneAtOnceAndMakesTheRestFromTheEventLoop)
{
    // The spies are attached before generate(), since page 1 is announced during that call.
    QSignalSpy finished(&viewer, &ReportViewer::generationFinished);
    QSignalSpy pages(&viewer, &ReportViewer::pageChanged);
    viewer.setReport(report.get());
    viewer.generate();
    EXPECT_EQ(viewer.currentPage(), 1);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.at(0).at(0).toInt(), 1);
    // generate() returns with the work unfinished. Fewer than 50 pages now against more than 100
    // at the end shows that most are made later, by the event loop.
    EXPECT_TRUE(viewer.isGenerating());
    EXPECT_LT(viewer.pageCount(), 50);
    EXPECT_TRUE(viewer.statusText().contains("gerando"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(finished.size(), 1);
    const int count = viewer.pageCount();
    EXPECT_GT(count, 100);
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Página 1 de %1").arg(count));
    // Page 1 was made before the total was known, yet its text in the finished document carries
    // the final count.
    EXPECT_EQ(countText(*viewer.document(), QStringLiteral("Página 1 de %1").arg(count)), 1);
}

TEST_F(Viewer, NavigatesAndClampsPageNumbers)
{
    rowCount = 60;
    // Builds the report again with 60 rows: enough for more than three pages, and far fewer than
    // the 999 asked for below.
    SetUp();
    viewer.setReport(report.get());
    QSignalSpy status(&viewer, &ReportViewer::statusChanged);
    viewer.generate();
    // Page 3 is not made yet: not waited for, gone to once generation from the event loop
    // reaches it.
    ASSERT_LT(viewer.pageCount(), 3);
    viewer.gotoPage(3);
    EXPECT_EQ(viewer.currentPage(), 1);
    EXPECT_EQ(viewer.pendingPage(), 3);
    EXPECT_TRUE(viewer.statusText().endsWith(QStringLiteral("para ir à página 3..."))) << qPrintable(viewer.statusText());
    // Waiting runs the event loop, which makes page 3 and then carries out the pending move
    // without another call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.currentPage() == 3; }));
    EXPECT_EQ(viewer.pendingPage(), 0);
    // May be asked for while pages are still being made, so the viewer has to stand on the final
    // last page once generation ends.
    viewer.lastPage();
    ASSERT_TRUE(waitForEnd());
    const int count = viewer.pageCount();
    EXPECT_EQ(viewer.currentPage(), count);
    viewer.nextPage();
    EXPECT_EQ(viewer.currentPage(), count);
    viewer.priorPage();
    EXPECT_EQ(viewer.currentPage(), count - 1);
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Página %1 de %2").arg(count - 1).arg(count));
    EXPECT_FALSE(status.isEmpty());
    viewer.firstPage();
    EXPECT_EQ(viewer.currentPage(), 1);
    viewer.priorPage();
    EXPECT_EQ(viewer.currentPage(), 1);
    viewer.gotoPage(999);
    EXPECT_EQ(viewer.currentPage(), count);
    viewer.gotoPage(-4);
    EXPECT_EQ(viewer.currentPage(), 1);
    // Going to another page shows its top.
    viewer.verticalScrollBar()->setValue(viewer.verticalScrollBar()->maximum());
    viewer.nextPage();
    EXPECT_EQ(viewer.verticalScrollBar()->value(), 0);
}

TEST_F(Viewer, ZoomSettings)
{
    // The size is set before the scales are worked out, because the expected values come from the
    // viewport as it then stands.
    viewer.resize(500, 400);
    viewer.setReport(report.get());
    viewer.generate();
    const QSize vp = viewer.viewport()->size();
    const QSizeF page = viewer.document()->pageSize();
    viewer.setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
    // The scale is in pixels per millimetre, with 60 pixels of the viewport kept free around the
    // page. A viewport 500 pixels wide and a page of 100 mm would give (500 - 60) / 100 = 4.4.
    EXPECT_NEAR(viewer.scale(), (vp.width() - 60) / page.width(), 1e-9);
    EXPECT_EQ(viewer.horizontalScrollBar()->maximum(), 0);
    viewer.setZoomSetting(ReportViewer::ZoomSetting::WholePage);
    // An upper bound and not an equality, since the width may be the side that limits the scale.
    // The small term allows for rounding.
    EXPECT_LE(viewer.scale() * page.height(), vp.height() - 60 + 1e-6);
    EXPECT_EQ(viewer.verticalScrollBar()->maximum(), 0);
    viewer.setZoomPercentage(100);
    // Setting a percentage also leaves the whole-page mode.
    EXPECT_EQ(viewer.zoomSetting(), ReportViewer::ZoomSetting::Percentage);
    EXPECT_NEAR(viewer.scale(), viewer.logicalDpiX() / 25.4, 1e-9);
    viewer.setZoomPercentage(150);
    // 100% is life size by the screen's logical resolution, at 25.4 mm to the inch. At 96 dpi,
    // 150% gives about 5.67 pixels per mm, or 567 pixels for the page's 100 mm.
    EXPECT_NEAR(viewer.scale(), 1.5 * viewer.logicalDpiX() / 25.4, 1e-9);
    // 150% of a 100 mm wide page is wider than the 500 pixel window: it scrolls.
    EXPECT_GT(viewer.horizontalScrollBar()->maximum(), 0);
    // Drawing at any zoom works and puts ink on the page.
    EXPECT_GT(darkPixels(viewer), 20);
}

// Pages made before (an archive's) are shown with nothing to make them from.
TEST_F(Viewer, ShowsAFinishedDocumentWithoutItsReport)
{
    rowCount = 200;
    SetUp();
    const std::shared_ptr<ReportDocument> doc = generateReport(*report);
    const int count = doc->pageCount();
    ASSERT_GT(count, 3);
    // The report is gone before the viewer gets the pages, so whatever is drawn below comes from
    // the document alone.
    report.reset();
    QSignalSpy pages(&viewer, &ReportViewer::pageChanged);
    viewer.setDocument(doc);
    EXPECT_EQ(viewer.report(), nullptr);
    EXPECT_FALSE(viewer.isGenerating());
    EXPECT_EQ(viewer.currentPage(), 1);
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Página 1 de %1").arg(count));
    viewer.nextPage();
    EXPECT_EQ(viewer.statusText(), QStringLiteral("Página 2 de %1").arg(count));
    viewer.lastPage();
    EXPECT_EQ(viewer.currentPage(), count);
    viewer.generate();  // nothing to generate from: the pages stay
    EXPECT_EQ(viewer.pageCount(), count);
    viewer.setZoomSetting(ReportViewer::ZoomSetting::WholePage);
    EXPECT_GT(darkPixels(viewer), 20);

    // print() goes through the print dialog (its hook here) to the printer, a PDF file.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("impresso.pdf"));
    int asked = 0;
    // The hook stands in for the dialog, and returning true accepts the print. It captures local
    // variables by reference, so it must be cleared before they go out of scope.
    setPrintDialogHook([&](QPrinter &printer) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    viewer.print();
    setPrintDialogHook({});
    EXPECT_EQ(asked, 1);
    // A missing file has size 0, so this also checks that the file was written.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);

    // A null document empties the viewer: page 0 means no page, and the status text is empty.
    viewer.setDocument(nullptr);
    EXPECT_EQ(viewer.currentPage(), 0);
    EXPECT_EQ(viewer.statusText(), QString());
}

TEST_F(Viewer, FailureInTheEventLoopStopsGenerationAndReachesTheHandler)
{
    // Row 1200 of 1500 lies well beyond the pages generate() makes itself, so the exception is
    // thrown later, from the event loop, where no caller could catch it.
    failAtRow = 1200;
    SetUp();
    std::exception_ptr caught;
    viewer.setErrorHandler([&](std::exception_ptr e) { caught = e; });
    viewer.setReport(report.get());
    viewer.generate();
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(caught);
    // The handler gets the original exception, so its type survives the way through the event
    // loop.
    EXPECT_THROW(std::rethrow_exception(caught), vorne::Exception);
    EXPECT_GT(viewer.pageCount(), 1);  // the pages made before stay viewable
}

} // namespace

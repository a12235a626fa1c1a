// Preview search benchmark: the stock report layout of bench_report_engine filled with
// generated rows until it makes about 3,000 pages, kept in a page file as the preview keeps
// them, then searched twice: every match of every page (findInDocument, folded for case and
// accents: what the bar has counted once it is done) and, as the preview's search bar answers,
// from the first page until the first match (PageSearch stopping at a match). CPU and wall time are both reported: the machine is shared.
//
// Usage: bench_page_search [pages]        (default 3000)

#include "platform/report_engine/generator.h"
#include "platform/report_engine/page_search.h"
#include "platform/report_engine/pipeline.h"
#include "bench/report_engine/stock_bench.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace vorne::report;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int wantedPages = argc > 1 ? std::max(1, atoi(argv[1])) : 3000;
    // About 27 rows a page in this layout (10,000 rows make some 370 pages).
    const int rows = wantedPages * 27;

    MemoryPipeline pipeline;
    // One row near the end holds the rare query's single match.
    vorne::bench::fillStockRows(pipeline, rows, rows - rows / 50);
    auto report = vorne::bench::makeStockReport(pipeline);
    QElapsedTimer wall;
    wall.start();
    std::shared_ptr<ReportDocument> doc;
    {
        ReportGenerator generator(*report);
        generator.start(true);
        doc = generator.document();
        doc->usePageFile(); // as the preview keeps a large report
        while (generator.generatePage()) {
        }
    }
    std::printf("generated rows=%d pages=%d in %.1f s\n", rows, doc->pageCount(), wall.elapsed() / 1e3);

    const struct {
        const char *label;
        QString query;
    } queries[] = {
        {"rare, near the end, typed without accents", QStringLiteral("acucar cristal")},
        {"common (a name on most pages)", QStringLiteral("valvula esfera")},
        {"no match", QStringLiteral("inexistente xyz")},
    };
    for (const auto &q : queries) {
        // Twice: the first pass reads the pages from the page file, as the preview's first
        // search does; the second shows what is left when the cache helps (it holds a few pages only).
        for (int pass = 1; pass <= 2; ++pass) {
            wall.restart();
            const double cpu0 = vorne::bench::processCpuMs();
            const auto all = findInDocument(q.query, *doc);
            const double allWall = wall.nsecsElapsed() / 1e6, allCpu = vorne::bench::processCpuMs() - cpu0;

            wall.restart();
            const double cpu1 = vorne::bench::processCpuMs();
            PageSearch first(q.query, doc->pageCount(), 0, textsOfDocument(doc));
            first.scan(QDeadlineTimer::Forever, true);
            const int firstPage = first.count() > 0 ? first.at(0).page : -1;
            const double firstWall = wall.nsecsElapsed() / 1e6, firstCpu = vorne::bench::processCpuMs() - cpu1;

            std::printf("%-45s pass %d: all matches=%zu wall=%.0f ms cpu=%.0f ms | first match page=%d wall=%.0f ms "
                        "cpu=%.0f ms\n",
                        q.label, pass, all.size(), allWall, allCpu, firstPage + 1, firstWall, firstCpu);
        }
    }
    return 0;
}

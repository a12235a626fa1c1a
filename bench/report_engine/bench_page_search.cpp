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
#include "platform/report_engine/template_loader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <ctime>

using namespace vorne::report;

namespace {

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

const char *const kNames[] = {"Parafuso sextavado", "Porca autotravante", "Arruela lisa",
                              "Rolamento de esferas", "Correia dentada", "Filtro de óleo",
                              "Luva de segurança", "Cabo elétrico flexível", "Tinta epóxi",
                              "Válvula esfera", "Mangueira hidráulica", "Disjuntor bipolar"};
const char *const kUnits[] = {"UN", "PC", "KG", "M", "L", "CX"};

// Deterministic rows as bench_report_engine makes them; one row near the end holds the only
// "Açúcar cristal" (the rare query's single match).
void fill(MemoryPipeline &p, int rows)
{
    p.setColumns({"CODIGO_ALMOXARIFADO", "DESCRICAO_ALMOXARIFADO", "FAMILIA_GRUPO",
                  "DESCRICAO_FAMILIA", "DESCRICAO_GRUPO", "CODIGO_MATERIAL", "NOME", "DESCRICAO",
                  "ESTOQUE_MINIMO", "ESTOQUE_MAXIMO", "ESTOQUE", "QTDE_P_ESTOQUE_MINIMO", "UND",
                  "XYZ", "CODIGO_IDENTIFICACAO", "QUANTIDADE_SOLICITADA", "QUANTIDADE_PENDENTE",
                  "MEDIA_CONSUMO_MAXIMO", "DURACAO", "USUARIO"});
    quint32 seed = 12345;
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    int family = 0, left = 0;
    for (int i = 0; i < rows; ++i) {
        const int almox = 1 + i * 4 / rows;
        if (left-- <= 0 || (i > 0 && almox != 1 + (i - 1) * 4 / rows)) {
            ++family;
            left = 20 + rnd(40);
        }
        const double min = 10 + rnd(5000) / 10.0;
        const double stock = rnd(80000) / 10.0;
        const QString name = i == rows - rows / 50 ? QStringLiteral("Açúcar cristal 5 kg")
                                                   : QStringLiteral("%1 %2 mm").arg(kNames[rnd(12)]).arg(rnd(200));
        p.addRow({almox, QStringLiteral("%1 - Almoxarifado %1").arg(almox), family,
                  QStringLiteral("%1 - Família %1").arg(family / 3), QStringLiteral("%1 - Grupo %1").arg(family),
                  100000 + i, name, QStringLiteral("R%1-P%2").arg(rnd(30)).arg(rnd(9)), min, min * 3, stock,
                  stock - min, kUnits[rnd(6)], QString(QChar('X' + rnd(3))), rnd(40), double(rnd(300)),
                  double(rnd(500)), rnd(900) / 7.0, rnd(10) == 0 ? 0.0 : rnd(3650) / 10.0, "ALMOXARIFE"});
    }
}

std::unique_ptr<Report> makeReport(MemoryPipeline &pipeline)
{
    auto report = loadTemplate(QStringLiteral(":/bench/stock_bench.json"));
    report->setDataPipeline(&pipeline);
    QImage logo(400, 160, QImage::Format_RGB32);
    logo.fill(QColor(30, 60, 120));
    report->setHandler("ppReportAmbosBeforePrint", [r = report.get(), logo](Component &) {
        r->component<Image>("ppImage3").setPicture(logo);
    });
    report->setHandler("ppHeaderBand3BeforePrint", [r = report.get()](Component &) {
        for (int i = 1; i <= 8; ++i)
            r->component<Label>(QStringLiteral("ppLabelFiltro%1").arg(i))
                .setCaption(i == 8 ? QStringLiteral("6 Meses ") : QStringLiteral("0 - < Todos >"));
    });
    report->setHandler("ppDBText86Print", [](Component &) {});
    return report;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int wantedPages = argc > 1 ? std::max(1, atoi(argv[1])) : 3000;
    // About 27 rows a page in this layout (10,000 rows make some 370 pages).
    const int rows = wantedPages * 27;

    MemoryPipeline pipeline;
    fill(pipeline, rows);
    auto report = makeReport(pipeline);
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
            const double cpu0 = cpuMs();
            const auto all = findInDocument(q.query, *doc);
            const double allWall = wall.nsecsElapsed() / 1e6, allCpu = cpuMs() - cpu0;

            wall.restart();
            const double cpu1 = cpuMs();
            PageSearch first(q.query, doc->pageCount(), 0, textsOfDocument(doc));
            first.scan(QDeadlineTimer::Forever, true);
            const int firstPage = first.count() > 0 ? first.at(0).page : -1;
            const double firstWall = wall.nsecsElapsed() / 1e6, firstCpu = cpuMs() - cpu1;

            std::printf("%-45s pass %d: all matches=%zu wall=%.0f ms cpu=%.0f ms | first match page=%d wall=%.0f ms "
                        "cpu=%.0f ms\n",
                        q.label, pass, all.size(), allWall, allCpu, firstPage + 1, firstWall, firstCpu);
        }
    }
    return 0;
}

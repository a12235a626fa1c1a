/*
 * Builds the input of the report benchmarks: rows from a fixed-seed generator go into an in-memory
 * pipeline, and a JSON layout is loaded, bound to that pipeline and given its print handlers. The
 * report receives the pipeline's address, so the pipeline has to outlive it. The same arguments
 * give the same rows, which keeps timings comparable between runs.
 */
#include "bench/report_engine/stock_bench.h"

#include <QColor>
#include <QImage>
#include <ctime>

#include "platform/report_engine/template_loader.h"

namespace vorne::bench {

using namespace vorne::report;

namespace {

// fillStockRows draws the index with a literal rnd(12), and rnd(6) for the units below, so a
// change in either table's length needs the matching change there.
const char *const kNames[] = {"Parafuso sextavado", "Porca autotravante", "Arruela lisa",
                              "Rolamento de esferas", "Correia dentada", "Filtro de óleo",
                              "Luva de segurança", "Cabo elétrico flexível", "Tinta epóxi",
                              "Válvula esfera", "Mangueira hidráulica", "Disjuntor bipolar"};
const char *const kUnits[] = {"UN", "PC", "KG", "M", "L", "CX"};

} // namespace

void fillStockRows(MemoryPipeline &p, int rows, int rareRow)
{
    // addRow gives its 20 values in this same order; a column added or moved here must be added or
    // moved there too.
    p.setColumns({"CODIGO_ALMOXARIFADO", "DESCRICAO_ALMOXARIFADO", "FAMILIA_GRUPO",
                  "DESCRICAO_FAMILIA", "DESCRICAO_GRUPO", "CODIGO_MATERIAL", "NOME", "DESCRICAO",
                  "ESTOQUE_MINIMO", "ESTOQUE_MAXIMO", "ESTOQUE", "QTDE_P_ESTOQUE_MINIMO", "UND",
                  "XYZ", "CODIGO_IDENTIFICACAO", "QUANTIDADE_SOLICITADA", "QUANTIDADE_PENDENTE",
                  "MEDIA_CONSUMO_MAXIMO", "DURACAO", "USUARIO"});
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined. The shift drops the
    // low bits, which repeat with short periods; n must be positive, and the result runs from 0 to
    // n - 1.
    quint32 seed = 12345;
    auto rnd = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    int family = 0, left = 0;
    for (int i = 0; i < rows; ++i) {
        // Splits the rows into four equal runs: with 10,000 rows, row 2499 gives 1 + 9996 / 10000
        // = 1 and row 2500 gives 2.
        const int almox = 1 + i * 4 / rows;
        // A group is its opening row plus `left` more, so 21 to 60 rows, unless a new warehouse or
        // the end of the data cuts it short.
        if (left-- <= 0 || (i > 0 && almox != 1 + (i - 1) * 4 / rows)) {
            ++family;
            left = 20 + rnd(40);
        }
        const double min = 10 + rnd(5000) / 10.0;
        const double stock = rnd(80000) / 10.0;
        // Drawn even for the rare row, so choosing one changes that row's name and leaves the
        // random sequence of all the others as it was.
        const QString name = QStringLiteral("%1 %2 mm").arg(kNames[rnd(12)]).arg(rnd(200));
        // Dividing by 3 puts consecutive groups in one family: groups 3, 4 and 5 all fall in
        // family 1.
        p.addRow({almox, QStringLiteral("%1 - Almoxarifado %1").arg(almox), family,
                  QStringLiteral("%1 - Família %1").arg(family / 3),
                  QStringLiteral("%1 - Grupo %1").arg(family),
                  100000 + i, i == rareRow ? QStringLiteral("Açúcar cristal 5 kg") : name,
                  QStringLiteral("R%1-P%2").arg(rnd(30)).arg(rnd(9)), min, min * 3, stock,
                  stock - min, kUnits[rnd(6)], QString(QChar('X' + rnd(3))), rnd(40),
                  double(rnd(300)), double(rnd(500)), rnd(900) / 7.0,
                  rnd(10) == 0 ? 0.0 : rnd(3650) / 10.0, "ALMOXARIFE"});
    }
}

std::unique_ptr<Report> makeStockReport(MemoryPipeline &pipeline)
{
    auto report = loadTemplate(QStringLiteral(":/bench/stock_bench.json"));
    report->setDataPipeline(&pipeline);
    QImage logo(400, 160, QImage::Format_RGB32);
    logo.fill(QColor(30, 60, 120));
    // The handlers capture the raw pointer because returning the unique_ptr moves ownership but
    // not the report itself. The logo is captured by value, since the local image ends with this
    // function.
    report->setHandler("ppReportAmbosBeforePrint", [r = report.get(), logo](Component &) {
        r->component<Image>("ppImage3").setPicture(logo);
    });
    report->setHandler("ppHeaderBand3BeforePrint", [r = report.get()](Component &) {
        for (int i = 1; i <= 8; ++i)
            r->component<Label>(QStringLiteral("ppLabelFiltro%1").arg(i))
                .setCaption(i == 8 ? QStringLiteral("6 Meses ") : QStringLiteral("0 - < Todos >"));
    });
    // Sets black as well as red: the same component prints row after row, and a red left by one
    // row would otherwise carry over to the next.
    report->setHandler("ppDBText86Print", [r = report.get()](Component &sender) {
        static_cast<Item &>(sender).setFontColor(
            r->currentValue("QTDE_P_ESTOQUE_MINIMO").toDouble() < 0 ? Qt::red : Qt::black);
    });
    return report;
}

double processCpuMs()
{
    timespec ts{};
    // This clock adds up the CPU time of all the process's threads, so only the difference between
    // two readings measures a piece of work.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

} // namespace vorne::bench

// Times the material-level report query (all filters 0, kind "Ambos", 3 months; sorted by
// code, then by name) on a demo database of 100,000 stock records (25,000 materials in 4
// warehouses), through the "ORACLE" driver. Target: under 2 s per run; statement translation under 1 ms. Each run
// prints its wall time, the process's CPU time and its page faults: the first run of a
// process touches fresh heap for the result rows and maps the database pages, later runs
// reuse most of both.
//
//   bench_erp_report_query [--materials N] [--warehouses N] [--months N] [--runs N] [--keep DIR]
// A --keep folder that already holds a database is reused.

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

#include "bench/support/bench_database.h"
#include "platform/data_access/database.h"
#include "platform/data_access/query.h"
#include "platform/data_access/translator.h"
#include "report/ParametrosRelatorio.h"

namespace {

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time and page faults of the process: on a shared machine the wall time of a run says
// little on its own, and faults tell first-touch costs from work.
struct Usage {
    double cpuMs = 0;
    long minorFaults = 0, majorFaults = 0;
    static Usage now()
    {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        const auto toMs = [](const timeval &tv) { return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3; };
        return Usage{toMs(r.ru_utime) + toMs(r.ru_stime), r.ru_minflt, r.ru_majflt};
    }
    Usage since(const Usage &before) const
    {
        return Usage{cpuMs - before.cpuMs, minorFaults - before.minorFaults, majorFaults - before.majorFaults};
    }
};

// Every record of every kind, 3 months to today, on the material or the family path; the
// material path sorted by code or, as the window's second choice, by name (a text sort).
ParametrosRelatorio parametros(bool family, ParametrosRelatorio::Ordem ordem = ParametrosRelatorio::Ordem::Codigo)
{
    ParametrosRelatorio p;
    p.ordem = ordem;
    p.tipo = ParametrosRelatorio::Tipo::Ambos;
    p.quebraAlmoxarifado = !family;
    p.dataFinal = QDate::currentDate();
    p.dataBase = p.dataFinal;
    return p;
}

int runReport(bool family, double *elapsedMs, Usage *usage,
              ParametrosRelatorio::Ordem ordem = ParametrosRelatorio::Ordem::Codigo)
{
    const ParametrosRelatorio p = parametros(family, ordem);
    vorne::db::Query q(QStringLiteral("Bench"));
    q.setText(p.textoSql());
    p.bind(q);
    const Usage before = Usage::now();
    QElapsedTimer t;
    t.start();
    q.open();
    *elapsedMs = ms(t);
    *usage = Usage::now().since(before);
    return q.recordCount();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const vorne::bench::BenchOptions defaults = vorne::bench::stockReportDefaults();
    const vorne::bench::BenchOptions options = vorne::bench::readOptions(defaults);
    const vorne::erp::DemoOptions &o = options.demo;
    const QString &keep = options.keep;
    const int runs = options.runs;
    QTemporaryDir tmp;
    const QString folder = keep.isEmpty() ? tmp.filePath(QStringLiteral("erp")) : keep;

    try {
        const vorne::bench::BenchAccount account = vorne::bench::prepareDemoDatabase(folder, o);
        vorne::db::Database db(QStringLiteral("Bench"));
        db.setParamLines(account.paramLines(folder));
        db.open();

        const QString text = parametros(false).textoSql().join(QLatin1Char('\n'));
        const int reps = 200;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < reps; ++i)
            vorne::db::SqlTranslator::translate(text);
        std::printf("translation of the material query: %.3f ms\n", ms(t) / reps);

        for (int run = 1; run <= runs; ++run) {
            double elapsed = 0;
            Usage u;
            const int rows = runReport(false, &elapsed, &u);
            std::printf("material query, Ambos, 3 months, run %d: %d rows in %.0f ms (cpu %.0f ms, faults %ld minor %ld "
                        "major)%s\n",
                        run, rows, elapsed, u.cpuMs, u.minorFaults, u.majorFaults,
                        elapsed < 2000 ? "" : "  (over the 2 s target)");
        }
        for (int run = 1; run <= runs; ++run) {
            double elapsed = 0;
            Usage u;
            const int rows = runReport(false, &elapsed, &u, ParametrosRelatorio::Ordem::Nome);
            std::printf("material query ordered by name, run %d: %d rows in %.0f ms (cpu %.0f ms)\n", run, rows, elapsed,
                        u.cpuMs);
        }
        if (runs > 0) {
            double elapsed = 0;
            Usage u;
            const int rows = runReport(true, &elapsed, &u);
            std::printf("family query, Ambos, 3 months: %d rows in %.0f ms (cpu %.0f ms)\n", rows, elapsed, u.cpuMs);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_erp_report_query: %s\n", e.what());
        return 1;
    }
    return 0;
}

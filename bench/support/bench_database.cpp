/*
 * Prepares what a benchmark on the demo ERP database needs before it starts timing. Command-line
 * options are laid over the caller's defaults, their demo part sizes the database, and the account
 * that comes back supplies the logon parameters for the same folder. The options come from
 * QCoreApplication, so the application object must exist before they are read.
 */
#include "bench/support/bench_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>

#include "erp/password.h"
#include "erp/schema.h"
#include "platform/core/value.h"

namespace vorne::bench {

QStringList BenchAccount::paramLines(const QString &folder) const
{
    return {QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=") + user,
            QStringLiteral("PASSWORD=") + password};
}

BenchAccount prepareDemoDatabase(const QString &folder, const vorne::erp::DemoOptions &options)
{
    // The presence of this one file decides. The options are not compared with what the folder
    // holds, so a reused database keeps its old size even when other counts are asked for.
    if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("VORNE_MAT.sqlite")))) {
        std::printf("reusing %s\n", qPrintable(folder));
    } else {
        QElapsedTimer t;
        t.start();
        const vorne::erp::DemoResult demo = vorne::erp::createDemoDatabase(folder, options);
        std::printf("demo database: %d materials, %lld stock records, %lld movements, created in %.1f s\n",
                    options.materials, qlonglong(demo.stockRecords), qlonglong(demo.movements),
                    double(t.elapsed()) / 1000.0);
    }
    // A kept folder gets a benchmark account of its own each time.
    BenchAccount account{QStringLiteral("BENCH"), vorne::erp::randomPassword()};
    vorne::erp::ErpDatabase direct(folder);
    // Clearing the BENCH rows before adding them again lets repeated runs on a kept folder replace
    // the account, with the new password, rather than pile up.
    direct.exec(QStringLiteral("DELETE FROM VORNE.USUARIO WHERE USUARIO = 'BENCH'"));
    direct.exec(QStringLiteral("DELETE FROM VORNE.USUARIO_EMPRESA WHERE USUARIO = 'BENCH'"));
    vorne::erp::addUser(direct.handle(), account.user, QStringLiteral("Benchmark"), account.password);
    vorne::erp::grantCompany(direct.handle(), account.user, 1);
    direct.exec(QStringLiteral("DELETE FROM VORNE.PRIVILEGIO WHERE GRANTEE = 'BENCH'"));
    // Copies the role's grants as they stand now; a grant given to VORNE_USER later reaches BENCH
    // only at the next preparation.
    direct.exec(QStringLiteral("INSERT INTO VORNE.PRIVILEGIO (GRANTEE, PRIVILEGIO, OBJETO) SELECT 'BENCH', "
                               "PRIVILEGIO, OBJETO FROM VORNE.PRIVILEGIO WHERE GRANTEE = 'VORNE_USER'"));
    return account;
}

BenchOptions stockReportDefaults()
{
    // Fields not set here keep their initialisers, so runs stays 3 and keep stays empty.
    BenchOptions o;
    o.demo.materials = 25000;
    o.demo.warehouses = 4;
    o.demo.companies = 2;
    o.demo.months = 6;
    return o;
}

BenchOptions readOptions(BenchOptions o)
{
    const QStringList args = QCoreApplication::arguments();
    // Arguments are taken in name and value pairs. In "--runs 5 --keep" the last name has no value
    // and is ignored; an unknown name is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &nome = args[i];
        const QString &valor = args[i + 1];
        // Called only by the numeric options, so the folder given to --keep is never parsed as a
        // number. A bad value ends the process with status 2 before any database work.
        auto count = [&](qint64 min) {
            const std::optional<qint64> n = vorne::wholeNumber(valor, min, 100000000);
            if (!n) {
                std::fprintf(stderr, "%s needs a whole number of at least %lld: %s\n", qPrintable(nome), qlonglong(min),
                             qPrintable(valor));
                std::exit(2);
            }
            // The cast loses nothing, as the upper limit of 100,000,000 fits in an int.
            return int(*n);
        };
        if (nome == QLatin1String("--materials"))
            o.demo.materials = count(1);
        else if (nome == QLatin1String("--warehouses"))
            o.demo.warehouses = count(1);
        else if (nome == QLatin1String("--months"))
            o.demo.months = count(1);
        else if (nome == QLatin1String("--runs"))
            o.runs = count(1);
        else if (nome == QLatin1String("--keep"))
            o.keep = valor;
    }
    return o;
}

double cpuMs()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    // Seconds and microseconds both become milliseconds: 1 s and 250,000 us give 1250.
    const auto toMs = [](const timeval &tv) { return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3; };
    return toMs(r.ru_utime) + toMs(r.ru_stime);
}

} // namespace vorne::bench

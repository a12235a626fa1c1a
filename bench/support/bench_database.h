#pragma once
// What the benchmarks that run on a demo ERP database share: the database itself (created,
// or reused from a kept folder), the benchmark account on it, and the process's CPU time.

#include <QStringList>

#include "erp/demo.h"

namespace vorne::bench {

struct BenchAccount {
    QString user;
    QString password;
    // The connection parameters of a database logging on as this account.
    QStringList paramLines(const QString &folder) const;
};

// Creates a demo database in folder with options, or reuses the one a kept folder already
// holds, printing which; then (re)creates the account BENCH with a fresh random password,
// company 1 and the grants of the role VORNE_USER: the benchmarks' sessions are checked as
// the plug-in's is, without the role's password.
BenchAccount prepareDemoDatabase(const QString &folder, const vorne::erp::DemoOptions &options);

// The command line the benchmarks share: --materials, --warehouses and --months (the demo
// database), --runs N and --keep DIR, each over the caller's defaults. Options a benchmark
// has no use for are read and ignored.
struct BenchOptions {
    vorne::erp::DemoOptions demo;
    int runs = 3;
    QString keep;
};
BenchOptions readOptions(BenchOptions defaults);

// The report benchmarks' database: 100,000 stock records (25,000 materials in 4 warehouses),
// 2 companies, 6 months of movements.
BenchOptions stockReportDefaults();

// User plus system CPU time of the process, in ms.
double cpuMs();

} // namespace vorne::bench

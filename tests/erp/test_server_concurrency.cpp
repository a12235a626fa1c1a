// Eight report runs at once on the server, each a process with its own connection (the
// driver's state is one thread's), while another session posts stock receipts in batches and
// commits each: no run fails, and every run reads one snapshot. Each batch adds 1 to every
// stock record's balance and inserts a movement for it, so a run that read one snapshot shows
// the same number of batches on every row, in the report's figure and in the lookup it makes
// between rows; a run whose rows or lookups saw different commits would show two numbers.

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "platform/data_access/pg_bridge.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/postgres.h"
#include "tests/support/server_erp.h"

namespace {

TEST(ServerConcurrency, EightReportRunsWhileReceiptsCommitEachReadOneSnapshot)
{
    VORNE_NEED_POSTGRES();
    QTemporaryDir dir;
    erptest::createFixture(dir.filePath(QStringLiteral("db")));
    erptest::ServerErp server(dir.filePath(QStringLiteral("db")), erptest::fixturePasswords());
    auto writer = server.admin();

    QHash<QString, double> base; // "material/warehouse" -> balance before any batch
    {
        const vorne::db::pg::Result r = writer->exec(QStringLiteral(
            "SELECT codigo_material::text || '/' || codigo_almoxarifado::text, saldo FROM vorne_mat.estoque "
            "WHERE saldo IS NOT NULL"));
        for (int i = 0; i < r.rows(); ++i)
            base.insert(r.value(i, 0).toString(), r.value(i, 1).toDouble());
    }
    ASSERT_GT(base.size(), 3);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORNE_RUNNER_PASSWORD"), erptest::kAnaPassword);
    env.insert(QStringLiteral("VORNE_RUNNER_ROLE_PASSWORD"), erptest::kRolePassword);
    constexpr int kRunners = 8;
    constexpr int kRuns = 12;
    std::vector<std::unique_ptr<QProcess>> runners;
    for (int i = 0; i < kRunners; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(VORNE_REPORT_RUNNER), {server.uri(), erptest::kAna, QString::number(kRuns)});
        ASSERT_TRUE(p->waitForStarted()) << p->errorString().toStdString();
        runners.push_back(std::move(p));
    }

    // Batches until every run has ended.
    int batches = 0;
    const auto running = [&] {
        bool any = false;
        for (auto &p : runners)
            any = !p->waitForFinished(0) && p->state() != QProcess::NotRunning ? true : any;
        return any;
    };
    while (running()) {
        ++batches;
        writer->execScript(QStringLiteral(
            "BEGIN;"
            "INSERT INTO vorne_mat.movimento_estoque (id_movimento, codigo_material, codigo_almoxarifado, data, tipo, "
            "quantidade, documento) SELECT 1000000 + %1 * 100 + row_number() OVER (ORDER BY codigo_material, "
            "codigo_almoxarifado), codigo_material, codigo_almoxarifado, timestamp '2024-04-16 12:00:00', 'E', 1, "
            "'LOTE-%1' FROM vorne_mat.estoque WHERE saldo IS NOT NULL;"
            "UPDATE vorne_mat.estoque SET saldo = saldo + 1, data_saldo = timestamp '2024-04-16 12:00:00' "
            "WHERE saldo IS NOT NULL;"
            "COMMIT")
                               .arg(batches));
        QThread::msleep(3);
    }

    QSet<int> seen; // batch counts the runs saw, to know they overlapped the writer
    for (int i = 0; i < kRunners; ++i) {
        QProcess &p = *runners[size_t(i)];
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        ASSERT_EQ(p.exitCode(), 0) << "runner " << i << ": " << err.toStdString();
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), kRuns) << "runner " << i << ": " << err.toStdString();
        for (const QString &line : lines) {
            QSet<int> counts;
            int rows = 0;
            for (const QString &row : line.split(QLatin1Char(';'))) {
                const QStringList parts = row.split(QLatin1Char(' '));
                ASSERT_EQ(parts.size(), 3) << row.toStdString();
                if (!base.contains(parts[0]))
                    continue;
                ++rows;
                const double before = base.value(parts[0]);
                counts.insert(qRound(parts[1].toDouble() - before));
                counts.insert(qRound(parts[2].toDouble() - before));
            }
            ASSERT_GT(rows, 3) << line.toStdString();
            EXPECT_EQ(counts.size(), 1) << "a run mixed snapshots: " << line.toStdString();
            const int count = *counts.cbegin();
            EXPECT_GE(count, 0);
            EXPECT_LE(count, batches);
            seen.insert(count);
        }
    }
    // The runs met the writer: they saw different numbers of batches.
    EXPECT_GT(seen.size(), 1) << "batches written: " << batches;
}

} // namespace

// The material-level report query (all filters 0, kind "Ambos", 3 months, sorted by code) on
// the same demo data on SQLite and on a PostgreSQL server, side by side: the whole result read
// at once, and through the forward-only cursor the time to the first page of rows (on the
// server, the first FETCH) and to the last row. Each run prints its wall time, this process's
// CPU time and, on the server, the CPU time of the server process that ran it (read from
// /proc when the server runs on this machine; "-" otherwise): on the server most of the work
// is the server's, and the client's CPU alone would flatter it.
//
//   bench_erp_report_backends [--materials N] [--warehouses N] [--months N] [--runs N]
//                             [--keep DIR] [--server postgresql://host:port/db]
//
// --server names a database of the cluster to connect to as its administrator (libpq's
// PGUSER, PGPASSFILE...), by default VORNE_PG_URI as scripts/with_postgres.sh sets it:
//   bash scripts/with_postgres.sh build/bin/bench_erp_report_backends
// A database of its own is created beside it, built from the demo folder with every row, and
// dropped at the end with the accounts it made. Without a server only SQLite runs.

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <unistd.h>

#include "bench/support/bench_database.h"
#include "erp/pg_erp.h"
#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/pg_bridge.h"
#include "platform/data_access/query.h"
#include "report/ParametrosRelatorio.h"

namespace {

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// User plus system CPU time of a process of this machine, in ms; -1 when it cannot be read.
double processCpuMs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command name (which may hold spaces) end at its ')'.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / ticks;
}

ParametrosRelatorio parametros()
{
    ParametrosRelatorio p;
    p.ordem = ParametrosRelatorio::Ordem::Codigo;
    p.tipo = ParametrosRelatorio::Tipo::Ambos;
    p.quebraAlmoxarifado = true;
    p.dataFinal = QDate::currentDate();
    p.dataBase = p.dataFinal;
    return p;
}

struct Cost {
    double wallMs = 0, cpuMs = 0, serverCpuMs = -1;
};

// Measures what `work` costs; serverPid: the server process of the connection, or 0.
template <typename Work>
Cost measure(qint64 serverPid, Work work)
{
    const double cpu = vorne::bench::cpuMs();
    const double server = processCpuMs(serverPid);
    QElapsedTimer t;
    t.start();
    work();
    Cost c;
    c.wallMs = ms(t);
    c.cpuMs = vorne::bench::cpuMs() - cpu;
    const double serverAfter = processCpuMs(serverPid);
    if (server >= 0 && serverAfter >= 0)
        c.serverCpuMs = serverAfter - server;
    return c;
}

QString serverCpu(const Cost &c)
{
    return c.serverCpuMs < 0 ? QStringLiteral("-") : QString::number(c.serverCpuMs, 'f', 0);
}

// Runs the report query on a logged-on Database: all rows at once, then forward only.
void runBackend(const char *label, const QString &database, qint64 serverPid, int runs)
{
    const ParametrosRelatorio p = parametros();
    for (int run = 1; run <= runs; ++run) {
        int rows = 0;
        const Cost all = measure(serverPid, [&] {
            vorne::db::Query q(database);
            q.setText(p.textoSql());
            p.bind(q);
            q.open();
            rows = q.recordCount();
        });
        std::printf("%-10s run %d, all rows at once: %d rows in %.0f ms wall (client cpu %.0f ms, server cpu %s ms)\n",
                    label, run, rows, all.wallMs, all.cpuMs, qPrintable(serverCpu(all)));

        vorne::db::Query q(database);
        q.setText(p.textoSql());
        p.bind(q);
        q.setForwardOnly(true);
        const Cost first = measure(serverPid, [&] { q.open(); });
        int forward = 0;
        const Cost rest = measure(serverPid, [&] {
            for (; !q.eof(); q.next())
                ++forward;
        });
        std::printf("%-10s run %d, cursor: first page in %.0f ms wall (client cpu %.0f ms, server cpu %s ms); "
                    "%d rows to the end in %.0f ms more (client cpu %.0f ms, server cpu %s ms)\n",
                    label, run, first.wallMs, first.cpuMs, qPrintable(serverCpu(first)), forward, rest.wallMs,
                    rest.cpuMs, qPrintable(serverCpu(rest)));
        if (forward != rows)
            throw std::runtime_error("the cursor read another number of rows than the query");
    }
}

// A database of the cluster for the benchmark, built from the demo folder; dropped with the
// accounts it made when the object goes.
class ServerCopy {
public:
    ServerCopy(const QString &clusterUri, const QString &folder, const vorne::bench::BenchAccount &account)
        : m_clusterUri(clusterUri), m_roles(vorne::erp::pg::loginRoles(folder))
    {
        m_name = QStringLiteral("vorne_bench_%1").arg(QCoreApplication::applicationPid());
        vorne::db::pg::Connection admin(clusterUri, QString(), QString());
        admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
        admin.execScript(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        m_created = true;
        QElapsedTimer t;
        t.start();
        vorne::db::pg::Connection db(uri(), QString(), QString());
        vorne::erp::pg::buildFromFolder(db, folder, {{account.user.toUpper(), account.password}});
        std::printf("server database %s built from the folder in %.1f s\n", qPrintable(m_name),
                    double(t.elapsed()) / 1000.0);
    }
    ~ServerCopy()
    {
        if (!m_created)
            return;
        try {
            vorne::db::pg::Connection admin(m_clusterUri, QString(), QString());
            admin.execScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
            for (const QString &r : m_roles)
                admin.execScript(QStringLiteral("DROP ROLE IF EXISTS %1").arg(admin.quoteIdentifier(r)));
        } catch (const vorne::db::DatabaseError &e) {
            std::fprintf(stderr, "could not remove %s: %s\n", qPrintable(m_name), qPrintable(e.message()));
        }
    }
    ServerCopy(const ServerCopy &) = delete;
    ServerCopy &operator=(const ServerCopy &) = delete;

    QString uri() const
    {
        QUrl url(m_clusterUri);
        url.setPath(QLatin1Char('/') + m_name);
        return url.toString();
    }
    // The server process of the benchmark account's connection (one at a time).
    qint64 backendOf(const QString &user) const
    {
        vorne::db::pg::Connection admin(uri(), QString(), QString());
        const vorne::db::pg::Result r = admin.exec(
            QStringLiteral("SELECT pid FROM pg_stat_activity WHERE usename = $1 AND datname = current_database()"),
            {user.toLower()});
        return r.rows() == 1 ? r.value(0, 0).toLongLong() : 0;
    }

private:
    QString m_clusterUri;
    QStringList m_roles;
    QString m_name;
    bool m_created = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const vorne::bench::BenchOptions defaults = vorne::bench::stockReportDefaults();
    const vorne::bench::BenchOptions options = vorne::bench::readOptions(defaults);
    QString clusterUri = qEnvironmentVariable("VORNE_PG_URI");
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--server"));
    if (at > 0 && at + 1 < args.size())
        clusterUri = args[at + 1];

    // A --keep folder holds the demo database from one run to the next (the server's copy is
    // always built anew).
    QTemporaryDir tmp;
    const QString folder = options.keep.isEmpty() ? tmp.filePath(QStringLiteral("erp")) : options.keep;
    try {
        const vorne::bench::BenchAccount account = vorne::bench::prepareDemoDatabase(folder, options.demo);
        {
            vorne::db::Database db(QStringLiteral("BenchSqlite"));
            db.setParamLines(account.paramLines(folder));
            db.open();
            runBackend("SQLite", QStringLiteral("BenchSqlite"), 0, options.runs);
        }
        if (clusterUri.isEmpty()) {
            std::printf("no PostgreSQL server (--server or VORNE_PG_URI): run through scripts/with_postgres.sh\n");
            return 0;
        }
        ServerCopy server(clusterUri, folder, account);
        vorne::db::Database db(QStringLiteral("BenchServer"));
        db.setParamLines(account.paramLines(server.uri()));
        db.open();
        const qint64 pid = server.backendOf(account.user);
        if (processCpuMs(pid) < 0)
            std::printf("the server process is not readable here: its CPU time is not shown\n");
        runBackend("PostgreSQL", QStringLiteral("BenchServer"), pid, options.runs);
        db.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_erp_report_backends: %s\n", e.what());
        return 1;
    }
    return 0;
}

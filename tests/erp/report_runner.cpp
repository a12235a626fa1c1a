// One report run after another through the "ORACLE" driver, for the concurrency test of the
// server (test_server_concurrency.cpp starts eight of these at once): each run reads the
// material-level report query forward (the server's cursor) and, between its rows, looks up
// the row's stock record with another statement, as the report's handlers do. It prints, for
// each run, one line "mat/alm ESTOQUE SALDO;..." with the report's figure and the lookup's.
//
//   report_runner URI USER RUNS        (passwords in VORNE_RUNNER_PASSWORD and
//                                       VORNE_RUNNER_ROLE_PASSWORD, not on the command line)
// Exits 1 with the error on stderr when anything fails.

#include <QCoreApplication>
#include <QDate>
#include <QThread>
#include <cstdio>

#include "platform/data_access/database.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "report/ParametrosRelatorio.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: report_runner URI USER RUNS\n");
        return 2;
    }
    try {
        vorne::db::Database db(QStringLiteral("Runner"));
        db.setParamLines({QStringLiteral("SERVER NAME=") + args[1], QStringLiteral("USER NAME=") + args[2],
                          QStringLiteral("PASSWORD=") + qEnvironmentVariable("VORNE_RUNNER_PASSWORD")});
        db.open();
        {
            vorne::db::Query role(QStringLiteral("Runner"));
            role.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :SENHA"));
            role.setParamText(QStringLiteral("SENHA"), qEnvironmentVariable("VORNE_RUNNER_ROLE_PASSWORD"));
            role.execute();
        }
        ParametrosRelatorio p;
        p.tipo = ParametrosRelatorio::Tipo::Ambos;
        p.quebraAlmoxarifado = true;
        p.dataFinal = QDate::currentDate();
        p.dataBase = p.dataFinal;
        vorne::db::Query lookup(QStringLiteral("Runner"));
        lookup.setText(QStringLiteral("SELECT SALDO FROM VORNE_MAT.ESTOQUE WHERE CODIGO_MATERIAL = :M "
                                      "AND CODIGO_ALMOXARIFADO = :A"));
        const int runs = args[3].toInt();
        for (int run = 0; run < runs; ++run) {
            vorne::db::Query report(QStringLiteral("Runner"));
            report.setText(p.textoSql());
            p.bind(report);
            report.setForwardOnly(true);
            report.open();
            QStringList line;
            for (; !report.eof(); report.next()) {
                const QString material = report.field(QStringLiteral("CODIGO_MATERIAL")).asString();
                const QString almoxarifado = report.field(QStringLiteral("CODIGO_ALMOXARIFADO")).asString();
                // Time for the writer to commit while the run is in the middle of its rows.
                QThread::msleep(2);
                lookup.setParamText(QStringLiteral("M"), material);
                lookup.setParamText(QStringLiteral("A"), almoxarifado);
                lookup.open();
                line << QStringLiteral("%1/%2 %3 %4")
                            .arg(material, almoxarifado, report.field(QStringLiteral("ESTOQUE")).asString(),
                                 lookup.field(0).asString());
                lookup.close();
            }
            std::printf("%s\n", qPrintable(line.join(QLatin1Char(';'))));
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "report_runner: %s\n", e.what());
        return 1;
    }
    return 0;
}

// Logon refusals through the "ORACLE" driver: a known account with a wrong password against an
// account that does not exist. Both must cost the same, so the time taken does not tell which
// accounts exist. Prints wall and CPU time per refusal and their ratio. Not part of the test run.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

#include "erp/demo.h"
#include "platform/data_access/database.h"
#include "platform/data_access/error.h"

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

// One refused logon; adds its cost.
void refuse(const QString &folder, const QString &user, Cost &cost)
{
    vorne::db::Database db(QStringLiteral("Bench_Logon"));
    db.setParamLines({QStringLiteral("SERVER NAME=") + folder, QStringLiteral("USER NAME=") + user,
                      QStringLiteral("PASSWORD=errada")});
    QElapsedTimer t;
    t.start();
    const double c0 = cpuMs();
    try {
        db.open();
        std::printf("logged on as %s with a wrong password!\n", qPrintable(user));
    } catch (const vorne::db::DatabaseError &) {
    }
    cost.cpuMs += cpuMs() - c0;
    cost.wallMs += t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    vorne::erp::DemoOptions o;
    o.materials = 5;
    o.months = 1;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    vorne::erp::createDemoDatabase(folder, o); // accounts hashed with the default iterations
    const int tries = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 20;
    Cost known, unknown;
    refuse(folder, QStringLiteral("DEMO"), known); // warm-up: module, caches
    known = Cost();
    for (int i = 0; i < tries; ++i) { // interleaved, so load on the machine hits both alike
        refuse(folder, QStringLiteral("DEMO"), known);
        refuse(folder, QStringLiteral("NINGUEM"), unknown);
    }
    std::printf("refused logon, known account:   %.1f ms wall, %.1f ms cpu\n", known.wallMs / tries, known.cpuMs / tries);
    std::printf("refused logon, unknown account: %.1f ms wall, %.1f ms cpu\n", unknown.wallMs / tries, unknown.cpuMs / tries);
    std::printf("unknown / known: %.2f wall, %.2f cpu\n", unknown.wallMs / known.wallMs, unknown.cpuMs / known.cpuMs);
    return 0;
}

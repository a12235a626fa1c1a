// An office on one demo database: several processes run the stock query over and over while
// two others commit stock transfers into VORNE_MAT, through vorne-db and the "ORACLE" driver.
// Readers read one snapshot each and never block the writers; the writers wait for each
// other. Not timed: it checks what each process saw and what the files hold at the end.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "erp/demo.h"
#include "erp/schema.h"
#include "platform/data_access/sqlite_bridge.h"

namespace {

const vorne::erp::DemoUser &userNamed(const vorne::erp::DemoResult &demo, const QString &name)
{
    for (const vorne::erp::DemoUser &u : demo.users)
        if (u.user == name)
            return u;
    throw std::runtime_error("no demo user " + name.toStdString());
}

std::unique_ptr<QProcess> start(const QStringList &args, const QString &password, const QString &rolePassword)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORNE_PASSWORD"), password);
    env.insert(QStringLiteral("VORNE_ROLE_PASSWORD"), rolePassword);
    // No deployment settings: the default limits, whatever file lies beside the program.
    env.insert(QStringLiteral("VORNE_SETTINGS"), QStringLiteral("/nonexistent/vorne.ini"));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(VORNE_DB_PROGRAM), args);
    return p;
}

QString writeScript(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(text.toUtf8());
    return path;
}

struct Record {
    qint64 material, warehouse;
    double saldo;
};

TEST(Office, ReadersSeeOneTotalWhileWritersCommitEveryTransfer)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("demo"));
    vorne::erp::DemoOptions options;
    options.materials = 800;
    options.months = 3;
    options.passwordIterations = 1000;
    options.today = QDate(2024, 6, 28); // every movement in the past: SYSDATE moves nothing
    const vorne::erp::DemoResult demo = vorne::erp::createDemoDatabase(folder, options);

    // Two stock records with a balance: the writers move stock between them.
    std::vector<Record> pair;
    {
        vorne::erp::ErpDatabase db(folder);
        vorne::db::sqlite::Statement st(db.handle(), QStringLiteral(
            "SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, SALDO FROM VORNE_MAT.ESTOQUE WHERE SALDO IS NOT NULL "
            "ORDER BY CODIGO_MATERIAL, CODIGO_ALMOXARIFADO LIMIT 2"));
        while (st.step())
            pair.push_back({st.int64(0), st.int64(1), st.real(2)});
    }
    ASSERT_EQ(pair.size(), 2u);

    // The report's stock function over every record, in one statement: its snapshot. The
    // two records the writers change sum to the same in every snapshot too: a reader never
    // sees half a transfer.
    const QString total = QStringLiteral(
        "select round(sum(VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(e.codigo_material, e.codigo_almoxarifado, sysdate)), 3) "
        "TOTAL, round(sum(case when (e.codigo_material = %1 and e.codigo_almoxarifado = %2) or "
        "(e.codigo_material = %3 and e.codigo_almoxarifado = %4) then e.saldo else 0 end), 3) PAR "
        "from vorne_mat.estoque e")
                              .arg(pair[0].material)
                              .arg(pair[0].warehouse)
                              .arg(pair[1].material)
                              .arg(pair[1].warehouse);
    const int kReaders = 4, kReads = 10, kTransfers = 150;
    QString readerScript;
    for (int i = 0; i < kReads; ++i)
        readerScript += total + QStringLiteral(";\n");
    writeScript(dir.filePath(QStringLiteral("reader.sql")), readerScript);
    // Writer 1 moves 2 units from the first record to the second, writer 2 moves 1 back:
    // each transfer is one block, committed whole.
    auto transfers = [&](const Record &from, const Record &to, int amount) {
        QString text;
        for (int i = 0; i < kTransfers; ++i)
            text += QStringLiteral("BEGIN\n"
                                   "  UPDATE VORNE_MAT.ESTOQUE SET SALDO = SALDO - %1 WHERE CODIGO_MATERIAL = %2 AND "
                                   "CODIGO_ALMOXARIFADO = %3;\n"
                                   "  UPDATE VORNE_MAT.ESTOQUE SET SALDO = SALDO + %1 WHERE CODIGO_MATERIAL = %4 AND "
                                   "CODIGO_ALMOXARIFADO = %5;\n"
                                   "END;\n")
                        .arg(amount)
                        .arg(from.material)
                        .arg(from.warehouse)
                        .arg(to.material)
                        .arg(to.warehouse);
        return text;
    };
    writeScript(dir.filePath(QStringLiteral("writer1.sql")), transfers(pair[0], pair[1], 2));
    writeScript(dir.filePath(QStringLiteral("writer2.sql")), transfers(pair[1], pair[0], 1));

    // Before anyone writes: the total every reader must see.
    const vorne::erp::DemoUser &demoUser = userNamed(demo, QStringLiteral("DEMO"));
    const vorne::erp::DemoUser &admin = userNamed(demo, QStringLiteral("ADMINISTRADOR"));
    auto reader = [&](const QString &script) {
        return start({QStringLiteral("script"), folder, QStringLiteral("--user"), demoUser.user, script},
                     demoUser.password, demo.rolePassword);
    };
    auto first = reader(dir.filePath(QStringLiteral("reader.sql")));
    ASSERT_TRUE(first->waitForFinished(300000));
    ASSERT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
    const QStringList firstLines = QString::fromUtf8(first->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(firstLines.size(), 2);
    const QString expected = firstLines[1];

    std::vector<std::unique_ptr<QProcess>> readers, writers;
    for (int i = 0; i < kReaders; ++i)
        readers.push_back(reader(dir.filePath(QStringLiteral("reader.sql"))));
    for (const char *name : {"writer1.sql", "writer2.sql"})
        writers.push_back(start({QStringLiteral("script"), folder, QStringLiteral("--user"), admin.user,
                                 dir.filePath(QString::fromLatin1(name))},
                                admin.password, demo.rolePassword));

    for (auto &w : writers) {
        ASSERT_TRUE(w->waitForFinished(300000));
        EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
    }
    for (auto &r : readers) {
        ASSERT_TRUE(r->waitForFinished(300000));
        EXPECT_EQ(r->exitCode(), 0) << r->readAllStandardError().toStdString();
        const QStringList out = QString::fromUtf8(r->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(out.size(), 2 * kReads);
        for (const QString &line : out) {
            if (line != QLatin1String("TOTAL\tPAR")) {
                EXPECT_EQ(line, expected);
            }
        }
    }

    // Every transfer committed: 150 × 2 went one way, 150 × 1 the other.
    vorne::erp::ErpDatabase db(folder);
    vorne::db::sqlite::Statement st(db.handle(), QStringLiteral(
        "SELECT SALDO FROM VORNE_MAT.ESTOQUE WHERE CODIGO_MATERIAL = ?1 AND CODIGO_ALMOXARIFADO = ?2"));
    for (int i = 0; i < 2; ++i) {
        st.bind(1, pair[i].material);
        st.bind(2, pair[i].warehouse);
        ASSERT_TRUE(st.step());
        EXPECT_DOUBLE_EQ(st.real(0), pair[i].saldo + (i == 0 ? -kTransfers : kTransfers));
        st.reset();
    }
}

} // namespace

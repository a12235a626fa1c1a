// What the driver does on a PostgreSQL server beyond what both backends share: stopping a
// statement, the report's snapshot, statements that fail inside a transaction, and
// SET ROLE ... IDENTIFIED BY checked by the server.

#include <QFile>
#include <atomic>
#include <thread>

#include "fixture.h"
#include "platform/data_access/savepoint.h"
#include "platform/data_access/statement_watcher.h"

namespace vorne::db::test {
namespace {

class ServerConnection : public DbFixture {
protected:
    Backend backend() const override { return Backend::PostgreSQL; }

    int codeOf(Query &q)
    {
        try {
            if (q.sql().trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
                q.open();
            else
                q.execute();
        } catch (const DatabaseError &e) {
            m_message = e.message();
            return e.code();
        }
        return 0;
    }

    QString m_message;
};

// A watcher that asks to stop at once, or only tells that the statement runs.
class Watcher : public StatementWatcher {
public:
    explicit Watcher(bool stop) : m_stop(stop) {}
    bool running(int) override
    {
        started = true;
        return m_stop;
    }
    void finished() override { ++finishedCalls; }
    std::atomic<bool> started{false};
    int finishedCalls = 0;

private:
    bool m_stop;
};

TEST_F(ServerConnection, StatementsStopOnRequestAndTheConnectionGoesOn)
{
    Query sleep;
    sleep.setText(QStringLiteral("SELECT VORNE.DEMORA(60) FROM DUAL"));
    {
        // The window that offers to cancel.
        Watcher stop(true);
        setStatementWatcher(&stop);
        EXPECT_EQ(codeOf(sleep), 1013);
        setStatementWatcher(nullptr);
        EXPECT_EQ(stop.finishedCalls, 1);
    }
    {
        // Database::interrupt from another thread, once the statement runs.
        Watcher watch(false);
        setStatementWatcher(&watch);
        std::atomic<bool> ended{false};
        std::thread other([&] {
            while (!watch.started && !ended)
                std::this_thread::yield();
            if (watch.started) {
                EXPECT_TRUE(m_db->interrupt());
            }
        });
        EXPECT_EQ(codeOf(sleep), 1013);
        ended = true;
        other.join();
        setStatementWatcher(nullptr);
        EXPECT_EQ(m_message, QStringLiteral("ORA-01013: o usuário pediu o cancelamento da operação em andamento"));
    }
    EXPECT_FALSE(m_db->interrupt()); // nothing runs
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL")), QStringLiteral("4"));
}

TEST_F(ServerConnection, TheAccountsTimeLimitStopsAStatement)
{
    const QByteArray original = qgetenv("VORNE_SETTINGS");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vorne.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[Limits]\nStatementTimeLimit.%1=1\n").arg(QString::fromLatin1(kServerUser).toUpper()).toUtf8());
    f.close();
    qputenv("VORNE_SETTINGS", path.toLocal8Bit());
    Database own(QStringLiteral("Limitada"));
    own.setParamLines(logonParams(server()));
    own.open();
    qputenv("VORNE_SETTINGS", original);
    Query q(QStringLiteral("Limitada"));
    q.setText(QStringLiteral("SELECT VORNE.DEMORA(60) FROM DUAL"));
    EXPECT_EQ(codeOf(q), 2393);
    q.setText(QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_EQ(codeOf(q), 0);
}

// A report reads one snapshot: rows another session commits meanwhile are not in it, and
// neither do the lookups between its rows see them; after its last row they are seen.
TEST_F(ServerConnection, AReportReadsOneSnapshot)
{
    Query report;
    report.setForwardOnly(true);
    report.setText(QStringLiteral("SELECT CODIGO_MATERIAL FROM VORNE_MAT.MATERIAL ORDER BY CODIGO_MATERIAL"));
    report.open();
    m_serverDb->admin()->execScript(QStringLiteral("INSERT INTO vorne_mat.material (codigo_material, nome) VALUES (5, 'novo')"));
    QList<qint64> codes;
    for (; !report.eof(); report.next()) {
        codes << report.field(0).asInteger();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL")), QStringLiteral("4"));
    }
    EXPECT_EQ(codes, (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL")), QStringLiteral("5"));
}

// Inside a savepoint scope a failing statement undoes only itself, as on Oracle; the scope
// keeps or undoes the rest.
TEST_F(ServerConnection, AFailedStatementInsideAScopeUndoesOnlyItself)
{
    Query insert;
    insert.setText(QStringLiteral("INSERT INTO VORNE.LOG (TEXTO) VALUES (:t)"));
    Query broken;
    broken.setText(QStringLiteral("INSERT INTO VORNE.NAO_EXISTE VALUES (1)"));
    {
        Savepoint kept;
        insert.setParamText(QStringLiteral("t"), QStringLiteral("a"));
        insert.execute();
        EXPECT_EQ(codeOf(broken), 942);
        insert.setParamText(QStringLiteral("t"), QStringLiteral("b"));
        insert.execute();
        kept.release();
    }
    {
        Savepoint undone;
        insert.setParamText(QStringLiteral("t"), QStringLiteral("c"));
        insert.execute();
    }
    EXPECT_EQ(storedValue(QStringLiteral("VORNE"), QStringLiteral("SELECT string_agg(texto, ',' ORDER BY texto) FROM log")),
              QStringLiteral("a,b,velho"));
}

// The server's check (a stand-in of the ERP's vorne.enable_role with the same contract):
// a wrong password is refused with the role's error, the right one gives the session the
// role's grants, and no other session ever sees the membership.
TEST_F(ServerConnection, SetRoleIsCheckedByTheServer)
{
    auto admin = m_serverDb->admin();
    admin->execScript(QStringLiteral(R"(
        DO $$ BEGIN
          CREATE ROLE vorne_t_papel NOLOGIN;
        EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
        END $$;
        CREATE TABLE vorne.segredo (valor numeric);
        INSERT INTO vorne.segredo VALUES (42);
        GRANT SELECT ON vorne.segredo TO vorne_t_papel;
        GRANT USAGE ON SCHEMA vorne TO vorne_t_papel;
        CREATE FUNCTION vorne.enable_role(role text, password text) RETURNS void LANGUAGE plpgsql
          SECURITY DEFINER SET search_path = pg_catalog AS $$
        BEGIN
          IF password IS DISTINCT FROM 'papel-1' THEN
            RAISE EXCEPTION USING ERRCODE = '28P01',
              MESSAGE = format('ORA-01979: missing or invalid password for role ''%s''', upper(role));
          END IF;
          EXECUTE format('GRANT %I TO %I', role, session_user);
        END $$;
        CREATE FUNCTION vorne.enable_role_done(role text) RETURNS void LANGUAGE plpgsql
          SECURITY DEFINER SET search_path = pg_catalog AS $$
        BEGIN
          EXECUTE format('REVOKE %I FROM %I', role, session_user);
        END $$;
    )"));
    Query secret;
    secret.setText(QStringLiteral("SELECT VALOR FROM VORNE.SEGREDO"));
    // A table the session may not use at all does not show, as on a folder.
    EXPECT_EQ(codeOf(secret), 942);

    Query role;
    role.setText(QStringLiteral("SET ROLE VORNE_T_PAPEL IDENTIFIED BY :senha"));
    role.setParamText(QStringLiteral("senha"), QStringLiteral("chute-7"));
    EXPECT_EQ(codeOf(role), 1979);
    EXPECT_EQ(m_message, QStringLiteral("ORA-01979: missing or invalid password for role 'VORNE_T_PAPEL'"));
    EXPECT_EQ(codeOf(secret), 942);

    role.setParamText(QStringLiteral("senha"), QStringLiteral("papel-1"));
    EXPECT_EQ(codeOf(role), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT VALOR FROM VORNE.SEGREDO")), QStringLiteral("42"));
    EXPECT_EQ(admin->exec(QStringLiteral("SELECT pg_has_role($1::name, 'vorne_t_papel', 'MEMBER')"), {QLatin1String(kServerUser)})
                  .value(0, 0),
              QVariant(qlonglong(0)));
}

} // namespace
} // namespace vorne::db::test

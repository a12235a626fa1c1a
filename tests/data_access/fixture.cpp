/*
 * Builds the databases that the data-access tests run on, either as SQLite files with one file per
 * schema or as schemas in a PostgreSQL database. The SQLite files are made once per process and
 * copied for each test, while the server fixture is created by a script during the test's set-up.
 * In both cases a session connection is then opened and attached as "Data_Base". Some helpers read
 * through that query layer and one reads the stored data behind it, so a test can compare the two
 * views. The business rows are the same on both sides, so a change to one script needs the same
 * change in the other.
 */
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

#include "platform/core/value.h"

namespace vorne::db::test {

// Writes the settings file and the master SQLite files on the first call and returns their folder
// on every call. The static QTemporaryDir keeps the folder until the process ends, so the path
// stays valid for all tests.
QString ensureSettings()
{
    static QTemporaryDir dir;
    static bool done = false;
    if (!done) {
        // Set before the work starts, so the set-up is attempted once only and later calls just
        // return the folder.
        done = true;
        const QString path = dir.filePath(QStringLiteral("vorne.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // VORNE_TEST_MODULE_DIR must be a string literal, as it is joined to its neighbours at
        // compile time. The alias ERP_TESTE names the folder "erp" that is created below beside
        // this file.
        f.write("[Modules]\nFolder=" VORNE_TEST_MODULE_DIR "\n[Aliases]\nERP_TESTE=erp\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QDir(dir.path()).mkdir(QStringLiteral("erp"));
        createFixtureDatabase(dir.filePath(QStringLiteral("erp")));
        // Published last, when the file and the databases exist. Whatever reads this variable must
        // run after it, which is why both branches of SetUp call ensureSettings before they open a
        // connection.
        qputenv("VORNE_SETTINGS", path.toLocal8Bit());
    }
    return dir.path();
}

// Runs a script of one or more statements on a file, which SQLite creates if it is absent. The
// ASSERT macros need a void function and leave only this one: the caller carries on after a
// failure, although the test is marked as failed.
void sqliteExec(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The text belongs to SQLite and is copied before it is freed. On success the pointer is null,
    // which sqlite3_free accepts.
    const QString message = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    // Checked only after the close, because a failing ASSERT returns at once and would leave the
    // file open.
    ASSERT_EQ(rc, SQLITE_OK) << message.toStdString();
}

QString sqliteValue(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    QString out = QStringLiteral("<none>");
    if (st && sqlite3_step(st) == SQLITE_ROW)
        out = sqlite3_column_type(st, 0) == SQLITE_NULL
            ? QStringLiteral("<null>")
            : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The file names are the schema names in capitals, and storedValue builds its path from them. The
// folder must already exist, because SQLite creates files but not folders.
void createFixtureDatabase(const QString &dir)
{
    const QDir d(dir);
    // Two session names start with '*BDE*'. The third has an X in front, so code that takes the
    // rows by that prefix must leave it in place, while a search for the marker anywhere in the
    // name would wrongly include it.
    sqliteExec(d.filePath(QStringLiteral("VORNE.sqlite")), QStringLiteral(R"(
        CREATE TABLE VORNE_SESSION (NAME VARCHAR2, C_VALUE VARCHAR2, N_VALUE NUMBER);
        INSERT INTO VORNE_SESSION VALUES ('*BDE*LANGUAGE', '2', 1), ('*BDE*USER NAME', 'ANA', 2),
                                         ('X*BDE*OUTRO', 'fica', 3);
        CREATE TABLE LOG (TEXTO VARCHAR2);
        -- The dialect's tests run as an administrator: what they check is not who may do what.
        CREATE TABLE PRIVILEGIO (GRANTEE VARCHAR2, PRIVILEGIO VARCHAR2, OBJETO VARCHAR2);
        INSERT INTO PRIVILEGIO VALUES ('ANA', 'DBA', NULL);
        INSERT INTO LOG VALUES ('velho');
    )"));
    // The column is declared as Codigo_Empresa in mixed case, unlike its neighbours, so lookups by
    // name meet a spelling that is not all capitals. Company 2 has no date, which gives a NULL in
    // a DATE column.
    sqliteExec(d.filePath(QStringLiteral("VORNE_FIS.sqlite")), QStringLiteral(R"(
        CREATE TABLE EMPRESA (Codigo_Empresa NUMBER, RAZAO_SOCIAL VARCHAR2, LOGOTIPO BLOB, CRIADA DATE);
        INSERT INTO EMPRESA VALUES (1, 'Vorne Industria', NULL, '2020-03-15 00:00:00'), (2, 'Filial Sul', NULL, NULL);
    )"));
    // Materials: 1 and 2 are "Parafuso..." (case matters for LIKE); 4 has no XYZ class.
    // Stock records: (1,10) has address 100; (2,10) has none; (3,20) has address 200.
    // Blocking history: material 2 has "B" and "D" on its latest date (so it is active),
    // material 3 is blocked on its latest date.
    sqliteExec(d.filePath(QStringLiteral("VORNE_MAT.sqlite")), QStringLiteral(R"(
        CREATE TABLE FAMILIA (CODIGO_FAMILIA NUMBER, NOME VARCHAR2);
        CREATE TABLE GRUPO (CODIGO_GRUPO NUMBER, CODIGO_FAMILIA NUMBER, NOME VARCHAR2);
        CREATE TABLE MATERIAL (CODIGO_MATERIAL NUMBER, NOME VARCHAR2, CODIGO_FAMILIA NUMBER, CODIGO_GRUPO NUMBER,
                               XYZ VARCHAR2, CODIGO_IDENTIFICACAO NUMBER, CODIGO_UNIDADE_MEDIDA VARCHAR2);
        CREATE TABLE ALMOXARIFADO (CODIGO_EMPRESA NUMBER, CODIGO_ALMOXARIFADO NUMBER, NOME VARCHAR2);
        CREATE TABLE ENDERECO_ALMOXARIFADO (ID_ENDERECO_ALMOXARIFADO NUMBER, DESCRICAO VARCHAR2);
        CREATE TABLE ESTOQUE (CODIGO_MATERIAL NUMBER, CODIGO_ALMOXARIFADO NUMBER, ID_ENDERECO_ALMOXARIFADO NUMBER,
                              ESTOQUE_MINIMO NUMBER, ESTOQUE_MAXIMO NUMBER);
        CREATE TABLE historico_bloqueio_material (codigo_material NUMBER, data DATE, tipo VARCHAR2);
        CREATE TABLE t_minusc (codigo INTEGER PRIMARY KEY, nome VARCHAR2 NOT NULL);
        INSERT INTO FAMILIA VALUES (1, 'Fixacao'), (2, 'Eletrica');
        INSERT INTO GRUPO VALUES (11, 1, 'Parafusos'), (21, 2, 'Cabos');
        INSERT INTO MATERIAL VALUES (1, 'Parafuso sextavado', 1, 11, 'X', 5, 'UN'),
                                    (2, 'Parafuso allen', 1, 11, 'Y', 5, 'UN'),
                                    (3, 'Cabo flexivel', 2, 21, 'X', 6, 'M'),
                                    (4, 'parafuso sem classe', 1, 11, NULL, 5, 'UN');
        INSERT INTO ALMOXARIFADO VALUES (1, 10, 'Central'), (1, 20, 'Obra');
        INSERT INTO ENDERECO_ALMOXARIFADO VALUES (100, 'Rua A'), (200, 'Rua B');
        INSERT INTO ESTOQUE VALUES (1, 10, 100, 5, 50), (2, 10, NULL, 30, 40), (3, 20, 200, 0, 100),
                                   (4, 10, NULL, 1, 2), (1, 20, NULL, 11, 20);
        INSERT INTO historico_bloqueio_material VALUES (2, '2024-01-01 00:00:00', 'B'),
                                                      (2, '2024-02-01 00:00:00', 'B'),
                                                      (2, '2024-02-01 00:00:00', 'D'),
                                                      (3, '2024-01-01 00:00:00', 'D'),
                                                      (3, '2024-03-01 00:00:00', 'B');
        INSERT INTO t_minusc VALUES (1, 'um');
    )"));
}

QStringList logonParams(const QString &server, const QString &password)
{
    const QString user = server.startsWith(QLatin1String("postgresql://")) ? QLatin1String(kServerUser) : QStringLiteral("ana");
    return {QStringLiteral("SERVER NAME=") + server, QStringLiteral("USER NAME=") + user, QStringLiteral("PASSWORD=") + password};
}

// Expects a database without these schemas, since CREATE SCHEMA fails if one exists. The role
// belongs to the whole cluster and may be left from another test, so an error saying that it
// exists is ignored; unique_violation covers two sessions creating it at the same moment.
void createServerFixture(vorne::db::pg::Connection &admin)
{
    // The role is the cluster's: made once, by whichever test comes first.
    admin.execScript(QStringLiteral(R"(
        DO $$ BEGIN
          CREATE ROLE %1 LOGIN PASSWORD 'segredo-1';
        EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
        END $$;
    )").arg(QLatin1String(kServerUser)));
    // The role needs CREATE on the database to make schemas. After SET ROLE it owns everything
    // created below, so the test's own logon as that role can use the tables without further
    // grants.
    admin.execScript(QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2; SET ROLE %2")
                         .arg(admin.exec(QStringLiteral("SELECT current_database()")).value(0, 0).toString(),
                              QLatin1String(kServerUser)));
    // The company is kept in a session setting: set_config with false makes it last beyond the
    // transaction, and get_empresa turns an unset or empty setting into NULL. The two estoque
    // overloads differ in the type of momento: the text form insists on 19 characters, the length
    // of '2024-01-31 00:00:00', and both return m * 10 + a, so material 2 in store 10 gives 30.
    // The last statement gives the admin connection its own role back.
    admin.execScript(QStringLiteral(R"(
        CREATE SCHEMA vorne; CREATE SCHEMA vorne_mat; CREATE SCHEMA vorne_fis;
        CREATE TABLE vorne.vorne_session (name varchar(100), c_value varchar(4000), n_value numeric);
        INSERT INTO vorne.vorne_session VALUES ('*BDE*LANGUAGE', '2', 1), ('*BDE*USER NAME', 'ANA', 2),
                                               ('X*BDE*OUTRO', 'fica', 3);
        CREATE TABLE vorne.log (texto varchar(4000));
        INSERT INTO vorne.log VALUES ('velho');
        CREATE TABLE vorne_fis.empresa (codigo_empresa numeric, razao_social varchar(100), logotipo bytea,
                                        criada timestamp(0));
        INSERT INTO vorne_fis.empresa VALUES (1, 'Vorne Industria', NULL, '2020-03-15 00:00:00'), (2, 'Filial Sul', NULL, NULL);
        CREATE TABLE vorne_mat.familia (codigo_familia numeric, nome varchar(100));
        CREATE TABLE vorne_mat.grupo (codigo_grupo numeric, codigo_familia numeric, nome varchar(100));
        CREATE TABLE vorne_mat.material (codigo_material numeric, nome varchar(100), codigo_familia numeric,
                                         codigo_grupo numeric, xyz varchar(1), codigo_identificacao numeric,
                                         codigo_unidade_medida varchar(6));
        CREATE TABLE vorne_mat.almoxarifado (codigo_empresa numeric, codigo_almoxarifado numeric, nome varchar(100));
        CREATE TABLE vorne_mat.endereco_almoxarifado (id_endereco_almoxarifado numeric, descricao varchar(100));
        CREATE TABLE vorne_mat.estoque (codigo_material numeric, codigo_almoxarifado numeric,
                                        id_endereco_almoxarifado numeric, estoque_minimo numeric, estoque_maximo numeric);
        CREATE TABLE vorne_mat.historico_bloqueio_material (codigo_material numeric, data timestamp(0), tipo varchar(1));
        CREATE TABLE vorne_mat.t_minusc (codigo integer PRIMARY KEY, nome varchar(100) NOT NULL);
        INSERT INTO vorne_mat.familia VALUES (1, 'Fixacao'), (2, 'Eletrica');
        INSERT INTO vorne_mat.grupo VALUES (11, 1, 'Parafusos'), (21, 2, 'Cabos');
        INSERT INTO vorne_mat.material VALUES (1, 'Parafuso sextavado', 1, 11, 'X', 5, 'UN'),
                                              (2, 'Parafuso allen', 1, 11, 'Y', 5, 'UN'),
                                              (3, 'Cabo flexivel', 2, 21, 'X', 6, 'M'),
                                              (4, 'parafuso sem classe', 1, 11, NULL, 5, 'UN');
        INSERT INTO vorne_mat.almoxarifado VALUES (1, 10, 'Central'), (1, 20, 'Obra');
        INSERT INTO vorne_mat.endereco_almoxarifado VALUES (100, 'Rua A'), (200, 'Rua B');
        INSERT INTO vorne_mat.estoque VALUES (1, 10, 100, 5, 50), (2, 10, NULL, 30, 40), (3, 20, 200, 0, 100),
                                             (4, 10, NULL, 1, 2), (1, 20, NULL, 11, 20);
        INSERT INTO vorne_mat.historico_bloqueio_material VALUES (2, '2024-01-01 00:00:00', 'B'),
                                                                 (2, '2024-02-01 00:00:00', 'B'),
                                                                 (2, '2024-02-01 00:00:00', 'D'),
                                                                 (3, '2024-01-01 00:00:00', 'D'),
                                                                 (3, '2024-03-01 00:00:00', 'B');
        INSERT INTO vorne_mat.t_minusc VALUES (1, 'um');
        -- The test module's session routines, as the server's functions.
        CREATE SCHEMA teste;
        CREATE PROCEDURE teste.pkg__set_empresa(e numeric) LANGUAGE sql
          AS $$ SELECT set_config('vorne.teste_empresa', e::text, false) $$;
        CREATE FUNCTION teste.pkg__get_empresa() RETURNS numeric LANGUAGE sql
          AS $$ SELECT nullif(current_setting('vorne.teste_empresa', true), '')::numeric $$;
        CREATE FUNCTION teste.falha() RETURNS numeric LANGUAGE plpgsql
          AS $$ BEGIN RAISE EXCEPTION 'ORA-20001: falha de teste'; END $$;
        CREATE FUNCTION teste.estoque(m numeric, a numeric, momento text) RETURNS numeric LANGUAGE plpgsql AS $$
        BEGIN
          IF length(momento) <> 19 THEN RAISE EXCEPTION 'ORA-20002: momento invalido'; END IF;
          RETURN m * 10 + a;
        END $$;
        CREATE FUNCTION teste.estoque(m numeric, a numeric, momento timestamp) RETURNS numeric LANGUAGE sql
          AS $$ SELECT m * 10 + a $$;
        CREATE FUNCTION teste.soma(a numeric, b numeric) RETURNS numeric LANGUAGE sql AS $$ SELECT a + b $$;
        -- A statement that runs until it is stopped.
        CREATE FUNCTION vorne.demora(s numeric) RETURNS numeric LANGUAGE sql
          AS $$ SELECT pg_sleep(s::float8); SELECT s $$;
        RESET ROLE;
    )"));
}

// Both branches end in the same state: m_server holds the logon target, m_host an open connection
// and m_db the "Data_Base" attached to it. Tests can therefore run unchanged on either backend.
void DbFixture::SetUp()
{
    if (backend() == Backend::PostgreSQL) {
        VORNE_NEED_POSTGRES();
        ensureSettings();
        m_serverDb = std::make_unique<vorne::test::PostgresDatabase>();
        createServerFixture(*m_serverDb->admin());
        m_server = m_serverDb->uri();
        m_host = Session::defaultSession().openConnection(QStringLiteral("ORACLE"), logonParams(m_server));
        m_db = std::make_unique<Database>(QStringLiteral("Data_Base"));
        m_db->attach(m_host);
        return;
    }
    // For SQLite the server name is simply the folder that holds the schema files.
    m_server = m_dir.path();
    // Each test gets its own copy of the fixture files, made once per process.
    const QDir source(ensureSettings() + QStringLiteral("/erp"));
    // A failing ASSERT ends SetUp here; the test body is then skipped but TearDown still runs,
    // with m_host and m_db not yet set.
    ASSERT_TRUE(m_dir.isValid());
    // QFile::copy never overwrites and returns false if the target exists. The copies keep one
    // test's writes away from the next.
    for (const char *file : {"VORNE.sqlite", "VORNE_MAT.sqlite", "VORNE_FIS.sqlite"})
        ASSERT_TRUE(QFile::copy(source.filePath(QLatin1String(file)), m_dir.filePath(QLatin1String(file))));
    m_host = Session::defaultSession().openConnection(QStringLiteral("ORACLE"), logonParams(m_server));
    m_db = std::make_unique<Database>(QStringLiteral("Data_Base"));
    m_db->attach(m_host);
}

// Releases in the reverse order of SetUp: the attached database, its connection, then the server
// database, which must have no user left by then.
void DbFixture::TearDown()
{
    m_db.reset();
    // m_host is still unset if SetUp stopped early, and a test may have closed the connection
    // itself, so it is closed only while the session still owns it.
    if (m_host && Session::defaultSession().owns(m_host))
        Session::defaultSession().closeConnection(m_host);
    m_serverDb.reset();
}

QString DbFixture::scalar(const QString &sql)
{
    Query q;
    q.setText(sql);
    q.open();
    const Field f = q.field(0);
    return f.isNull() ? QStringLiteral("<null>") : f.asString();
}

// Reads the data behind the tested connection, through one of its own, so it sees only what has
// been committed. The schema is given in capitals, as in the SQLite file names.
QString DbFixture::storedValue(const QString &schema, const QString &sql)
{
    if (!m_serverDb)
        return sqliteValue(m_dir.filePath(schema + QStringLiteral(".sqlite")), sql);
    auto admin = m_serverDb->admin();
    // The server's schemas were created in lower case, hence toLower. With the search path set,
    // the same unqualified SQL works on both backends.
    admin->execScript(QStringLiteral("SET search_path = ") + schema.toLower());
    const pg::Result r = admin->exec(sql);
    if (r.rows() == 0)
        return QStringLiteral("<none>");
    return r.isNull(0, 0) ? QStringLiteral("<null>") : databaseText(r.value(0, 0));
}

// Returns the message of the database error, or an empty text if the statement succeeded.
// Exceptions of other types pass through to the test.
QString DbFixture::errorOf(const QString &sql)
{
    try {
        Query q;
        q.setText(sql);
        // Only text that begins with "select" is opened as a query. Leading blanks and case do not
        // matter, but a statement that starts with WITH or a comment goes to execute.
        if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive))
            q.open();
        else
            q.execute();
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return QString();
}

} // namespace vorne::db::test

/*
 * Creates and opens the ERP's database as one SQLite file per schema, each attached under its
 * schema's name to an in-memory connection, so that the SCHEMA.TABLE names in the SQL resolve as
 * they stand. A new database is made in a fixed order: check that no schema file exists, create
 * and attach the files, then run the table scripts, the error wordings and the grants in one
 * transaction. The functions that add accounts, roles and grants work on a bare connection handle,
 * need the VORNE schema attached to it, and leave transactions to their caller. The same table
 * scripts also yield the PostgreSQL version by text substitution, so an edit to them has to suit
 * both databases.
 */
#include "erp/schema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "erp/password.h"

namespace vorne::erp {

using vorne::db::sqlite::Statement;

namespace {

// Schema VORNE: session hand-over, accounts, roles, error wordings.
const char *const kVorne = R"SQL(
CREATE TABLE VORNE.VORNE_SESSION (
  NAME     VARCHAR2(100) NOT NULL,
  C_VALUE  VARCHAR2(4000),
  N_VALUE  NUMBER
);
CREATE INDEX VORNE.IX_VORNE_SESSION_NAME ON VORNE_SESSION (NAME);

CREATE TABLE VORNE.USUARIO (
  USUARIO      VARCHAR2(30) NOT NULL PRIMARY KEY,
  NOME         VARCHAR2(100) NOT NULL,
  SENHA_HASH   BLOB NOT NULL,
  SENHA_SALT   BLOB NOT NULL,
  ITERACOES    INTEGER NOT NULL,
  ATIVO        INTEGER DEFAULT 1 NOT NULL
);
CREATE TABLE VORNE.USUARIO_EMPRESA (
  USUARIO         VARCHAR2(30) NOT NULL,
  CODIGO_EMPRESA  NUMBER NOT NULL,
  PRIMARY KEY (USUARIO, CODIGO_EMPRESA)
);
CREATE TABLE VORNE.PAPEL (
  NOME_PAPEL   VARCHAR2(30) NOT NULL PRIMARY KEY,
  SENHA_HASH   BLOB NOT NULL,
  SENHA_SALT   BLOB NOT NULL,
  ITERACOES    INTEGER NOT NULL
);
CREATE TABLE VORNE.PAPEL_USUARIO (
  USUARIO      VARCHAR2(30) NOT NULL,
  NOME_PAPEL   VARCHAR2(30) NOT NULL,
  PRIMARY KEY (USUARIO, NOME_PAPEL)
);
-- Grants: PRIVILEGIO is SELECT, INSERT, UPDATE or DELETE on a table, EXECUTE on a routine or
-- package (OBJETO 'SCHEMA.NAME'), or DBA (OBJETO NULL). GRANTEE is an account, a role or PUBLIC.
CREATE TABLE VORNE.PRIVILEGIO (
  GRANTEE      VARCHAR2(30) NOT NULL,
  PRIVILEGIO   VARCHAR2(10) NOT NULL
               CHECK (PRIVILEGIO IN ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'EXECUTE', 'DBA')),
  OBJETO       VARCHAR2(100),
  UNIQUE (GRANTEE, PRIVILEGIO, OBJETO)
);
-- Global temporary tables: the file holds their definition, each session its own rows (see
-- createSessionTables in platform/data_access/sqlite_bridge.h).
CREATE TABLE VORNE.TABELA_TEMPORARIA (
  OBJETO       VARCHAR2(100) NOT NULL PRIMARY KEY
);
INSERT INTO VORNE.TABELA_TEMPORARIA VALUES ('VORNE.VORNE_SESSION');
INSERT INTO VORNE.TABELA_TEMPORARIA VALUES ('VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO');
CREATE TABLE VORNE.MENSAGEM_ERRO (
  CHAVE     VARCHAR2(100) NOT NULL PRIMARY KEY,
  MENSAGEM  VARCHAR2(2000) NOT NULL
);
)SQL";

// Schema VORNE_MAT: materials, warehouses, stock, movements, purchasing. Single-column codes
// are INTEGER PRIMARY KEYs: the report reaches each row by its code once per stock record,
// and a rowid key is one b-tree search instead of two.
const char *const kVorneMat = R"SQL(
CREATE TABLE VORNE_MAT.FAMILIA (
  CODIGO_FAMILIA  INTEGER NOT NULL PRIMARY KEY,
  NOME            VARCHAR2(60) NOT NULL
);
CREATE TABLE VORNE_MAT.GRUPO (
  CODIGO_FAMILIA  NUMBER NOT NULL,
  CODIGO_GRUPO    NUMBER NOT NULL,
  NOME            VARCHAR2(60) NOT NULL,
  PRIMARY KEY (CODIGO_FAMILIA, CODIGO_GRUPO)
);
CREATE TABLE VORNE_MAT.IDENTIFICACAO (
  CODIGO_IDENTIFICACAO  INTEGER NOT NULL PRIMARY KEY,
  DESCRICAO             VARCHAR2(60) NOT NULL
);
CREATE TABLE VORNE_MAT.UNIDADE_MEDIDA (
  CODIGO_UNIDADE_MEDIDA  VARCHAR2(6) NOT NULL PRIMARY KEY,
  DESCRICAO              VARCHAR2(40) NOT NULL
);
CREATE TABLE VORNE_MAT.MATERIAL (
  CODIGO_MATERIAL        INTEGER NOT NULL PRIMARY KEY,
  NOME                   VARCHAR2(120) NOT NULL,
  CODIGO_FAMILIA         NUMBER NOT NULL,
  CODIGO_GRUPO           NUMBER NOT NULL,
  CODIGO_UNIDADE_MEDIDA  VARCHAR2(6),
  XYZ                    VARCHAR2(1),
  CODIGO_IDENTIFICACAO   NUMBER
);
-- The stock report reads materials per warehouse in the order of its breaks: family, group,
-- then code (the rowid ends every index) or name. With these the rows come out in report
-- order, without sorting the whole result before the first one. They carry the columns the
-- report shows, so each stock record costs no look-up of its material's row.
CREATE INDEX VORNE_MAT.IX_MATERIAL_FAMILIA ON MATERIAL
  (CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, XYZ, CODIGO_IDENTIFICACAO);
CREATE INDEX VORNE_MAT.IX_MATERIAL_NOME ON MATERIAL (NOME);
CREATE INDEX VORNE_MAT.IX_MATERIAL_FAMILIA_NOME ON MATERIAL
  (CODIGO_FAMILIA, CODIGO_GRUPO, NOME, CODIGO_UNIDADE_MEDIDA, XYZ, CODIGO_IDENTIFICACAO);

CREATE TABLE VORNE_MAT.ALMOXARIFADO (
  CODIGO_ALMOXARIFADO  INTEGER NOT NULL PRIMARY KEY,
  NOME                 VARCHAR2(60) NOT NULL,
  CODIGO_EMPRESA       NUMBER NOT NULL,
  ATIVO                NUMBER DEFAULT 1 NOT NULL
);
CREATE INDEX VORNE_MAT.IX_ALMOXARIFADO_EMPRESA ON ALMOXARIFADO (CODIGO_EMPRESA);

CREATE TABLE VORNE_MAT.ENDERECO_ALMOXARIFADO (
  ID_ENDERECO_ALMOXARIFADO  INTEGER NOT NULL PRIMARY KEY,
  DESCRICAO                 VARCHAR2(60) NOT NULL,
  CODIGO_ALMOXARIFADO       NUMBER NOT NULL,
  ATIVO                     NUMBER DEFAULT 1 NOT NULL
);
CREATE INDEX VORNE_MAT.IX_ENDERECO_ALMOXARIFADO ON ENDERECO_ALMOXARIFADO (CODIGO_ALMOXARIFADO);

-- One stock record per material and warehouse: its limits, its address and its balance
-- after the last movement (SALDO is null while the material never moved there; DATA_SALDO
-- is the date of that last movement). Keyed without rowid: the report reaches it by key.
CREATE TABLE VORNE_MAT.ESTOQUE (
  CODIGO_MATERIAL           NUMBER NOT NULL,
  CODIGO_ALMOXARIFADO       NUMBER NOT NULL,
  ESTOQUE_MINIMO            NUMBER,
  ESTOQUE_MAXIMO            NUMBER,
  ID_ENDERECO_ALMOXARIFADO  NUMBER,
  SALDO                     NUMBER,
  DATA_SALDO                DATE,
  PRIMARY KEY (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO)
) WITHOUT ROWID;
CREATE INDEX VORNE_MAT.IX_ESTOQUE_ALMOXARIFADO ON ESTOQUE (CODIGO_ALMOXARIFADO);

-- TIPO: 'B' blocked, 'D' unblocked.
CREATE TABLE VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL (
  CODIGO_MATERIAL  NUMBER NOT NULL,
  DATA             DATE NOT NULL,
  TIPO             VARCHAR2(1) NOT NULL,
  MOTIVO           VARCHAR2(200)
);
CREATE INDEX VORNE_MAT.IX_HIST_BLOQUEIO ON HISTORICO_BLOQUEIO_MATERIAL (CODIGO_MATERIAL, DATA, TIPO);

-- TIPO: 'E' entry (receipt), 'S' issue (consumption), 'A' inventory adjustment (signed).
CREATE TABLE VORNE_MAT.MOVIMENTO_ESTOQUE (
  ID_MOVIMENTO         INTEGER NOT NULL PRIMARY KEY,
  CODIGO_MATERIAL      NUMBER NOT NULL,
  CODIGO_ALMOXARIFADO  NUMBER NOT NULL,
  DATA                 DATE NOT NULL,
  TIPO                 VARCHAR2(1) NOT NULL,
  QUANTIDADE           NUMBER NOT NULL,
  DOCUMENTO            VARCHAR2(30)
);
-- Covering indexes: the stock and consumption routines read only these columns.
CREATE INDEX VORNE_MAT.IX_MOVIMENTO_ALM ON MOVIMENTO_ESTOQUE
  (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA, TIPO, QUANTIDADE);
CREATE INDEX VORNE_MAT.IX_MOVIMENTO_DATA ON MOVIMENTO_ESTOQUE
  (CODIGO_MATERIAL, DATA, TIPO, QUANTIDADE, CODIGO_ALMOXARIFADO);

-- SITUACAO: 'A' open, 'F' closed, 'C' cancelled.
CREATE TABLE VORNE_MAT.PEDIDO_COMPRA (
  NUMERO_PEDIDO   INTEGER NOT NULL PRIMARY KEY,
  CODIGO_EMPRESA  NUMBER NOT NULL,
  DATA_EMISSAO    DATE NOT NULL,
  FORNECEDOR      VARCHAR2(100),
  SITUACAO        VARCHAR2(1) DEFAULT 'A' NOT NULL
);
CREATE TABLE VORNE_MAT.PEDIDO_COMPRA_ITEM (
  NUMERO_PEDIDO        NUMBER NOT NULL,
  ITEM                 NUMBER NOT NULL,
  CODIGO_MATERIAL      NUMBER NOT NULL,
  CODIGO_ALMOXARIFADO  NUMBER NOT NULL,
  QUANTIDADE           NUMBER NOT NULL,
  QUANTIDADE_RECEBIDA  NUMBER DEFAULT 0 NOT NULL,
  PRIMARY KEY (NUMERO_PEDIDO, ITEM)
);
CREATE INDEX VORNE_MAT.IX_PEDIDO_ITEM_MATERIAL ON PEDIDO_COMPRA_ITEM (CODIGO_MATERIAL);

-- SITUACAO: 'A' open, 'F' closed (ordered or served), 'C' cancelled.
CREATE TABLE VORNE_MAT.SOLICITACAO_COMPRA (
  NUMERO_SOLICITACAO  INTEGER NOT NULL PRIMARY KEY,
  CODIGO_EMPRESA      NUMBER NOT NULL,
  DATA_SOLICITACAO    DATE NOT NULL,
  SOLICITANTE         VARCHAR2(100),
  SITUACAO            VARCHAR2(1) DEFAULT 'A' NOT NULL
);
CREATE TABLE VORNE_MAT.SOLICITACAO_COMPRA_ITEM (
  NUMERO_SOLICITACAO   NUMBER NOT NULL,
  ITEM                 NUMBER NOT NULL,
  CODIGO_MATERIAL      NUMBER NOT NULL,
  CODIGO_ALMOXARIFADO  NUMBER NOT NULL,
  QUANTIDADE           NUMBER NOT NULL,
  QUANTIDADE_ATENDIDA  NUMBER DEFAULT 0 NOT NULL,
  PRIMARY KEY (NUMERO_SOLICITACAO, ITEM)
);
CREATE INDEX VORNE_MAT.IX_SOLICITACAO_ITEM_MATERIAL ON SOLICITACAO_COMPRA_ITEM (CODIGO_MATERIAL);
)SQL";

// Schema VORNE_FIS: companies and the on-line accounting's inconsistencies.
const char *const kVorneFis = R"SQL(
CREATE TABLE VORNE_FIS.EMPRESA (
  CODIGO_EMPRESA  INTEGER NOT NULL PRIMARY KEY,
  RAZAO_SOCIAL    VARCHAR2(100) NOT NULL,
  NOME_FANTASIA   VARCHAR2(60),
  CNPJ            VARCHAR2(18),
  CIDADE          VARCHAR2(60),
  UF              VARCHAR2(2),
  LOGOTIPO        BLOB
);
CREATE TABLE VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO (
  CODIGO_EMPRESA  NUMBER,
  DATA            DATE,
  CHAVE           NUMBER,
  ESPECIE         VARCHAR2(40),
  DOCUMENTO       VARCHAR2(40),
  DESCRICAO_ERRO  VARCHAR2(4000)
);
-- Accounting entries that the on-line accounting will refuse: while a row is here,
-- VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA fails with CTB_ONLINE and collects these rows
-- as the session's inconsistencies.
CREATE TABLE VORNE_FIS.FALHA_CONTABILIZACAO (
  ID_FALHA        INTEGER NOT NULL PRIMARY KEY,
  CODIGO_EMPRESA  NUMBER,
  DATA            DATE,
  CHAVE           NUMBER,
  ESPECIE         VARCHAR2(40),
  DOCUMENTO       VARCHAR2(40),
  DESCRICAO_ERRO  VARCHAR2(4000)
);
)SQL";

// One row of VORNE.MENSAGEM_ERRO, as createSchema inserts it. For a raw text with ORA-00001 in it,
// both "ORA-" (4 characters) and "ORA-00001" (9 characters) are found, and the longer one gives
// the wording.
struct Wording {
    // Becomes the table's primary key, so two entries of the list cannot share a key.
    const char *key;
    // Holds accented letters, which is why createSchema converts it with fromUtf8, while the key
    // is plain ASCII.
    const char *text;
};

// The ERP's wordings for the errors a user may meet. The longest key found in the raw error
// text wins; "ORA-" alone is the fallback for any other database error. A %1 in a wording
// stands for the raw text after its code (the file a message names, for instance).
const Wording kWordings[] = {
    {"ORA-", "Ocorreu um erro no banco de dados. Se o problema persistir, informe o suporte "
             "técnico copiando as informações técnicas desta mensagem."},
    {"ORA-00001", "Registro já cadastrado."},
    {"ORA-00054", "Recurso ocupado: outra sessão está gravando no banco de dados. Nada foi gravado; tente "
                  "novamente em instantes."},
    {"ORA-01013", "Operação cancelada pelo usuário."},
    {"ORA-01157", "Arquivo do banco de dados ausente ou vazio: %1"},
    {"ORA-01578", "Arquivo do banco de dados danificado: %1"},
    {"ORA-02055", "A operação gravaria mais de um esquema ao mesmo tempo e foi desfeita; nada foi gravado."},
    {"ORA-02393", "A operação excedeu o tempo limite por comando da sessão e foi cancelada."},
    {"ORA-00904", "Campo inexistente na consulta. Informe o suporte técnico."},
    {"ORA-00942", "Tabela ou visão inexistente, ou sem permissão de acesso."},
    {"ORA-01017", "Usuário ou senha inválidos."},
    {"ORA-01031", "Privilégios insuficientes para esta operação."},
    {"ORA-01400", "Um campo obrigatório não foi preenchido."},
    {"ORA-01722", "Número inválido."},
    {"ORA-01979", "Senha do papel de acesso inválida."},
    {"ORA-02291", "Registro pai não encontrado."},
    {"ORA-02292", "Registro possui dependentes e não pode ser excluído."},
    {"ORA-03113", "A conexão com o banco de dados foi perdida."},
    {"ORA-03114", "Não há conexão com o banco de dados."},
};

// One row of VORNE.PRIVILEGIO without its grantee, which createSchema supplies when it walks the
// list.
struct Grant {
    // Has to be one of the words in the table's CHECK. grantPrivilege inserts with OR IGNORE,
    // which in SQLite also covers CHECK, so a misspelt word ends in no row and no error.
    const char *privilege;
    // Schema and name joined by a dot. No foreign key ties it to a table or routine, so a name
    // that matches nothing is stored all the same.
    const char *object;
};

// What the role VORNE_USER gives, and nothing more: the tables the stock report and its
// windows read, the hand-over rows the host writes and the plug-in reads and deletes, the
// inconsistency list the error dialog reads and empties, and the routines they call. The
// routines read the rest (movements, orders, accounts, wordings) with their owner's rights.
const Grant kVorneUserGrants[] = {
    {"SELECT", "VORNE.VORNE_SESSION"},
    {"INSERT", "VORNE.VORNE_SESSION"},
    {"DELETE", "VORNE.VORNE_SESSION"},
    {"SELECT", "VORNE_FIS.EMPRESA"},
    {"SELECT", "VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO"},
    {"DELETE", "VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO"},
    {"SELECT", "VORNE_MAT.FAMILIA"},
    {"SELECT", "VORNE_MAT.GRUPO"},
    {"SELECT", "VORNE_MAT.IDENTIFICACAO"},
    {"SELECT", "VORNE_MAT.UNIDADE_MEDIDA"},
    {"SELECT", "VORNE_MAT.MATERIAL"},
    {"SELECT", "VORNE_MAT.ALMOXARIFADO"},
    {"SELECT", "VORNE_MAT.ENDERECO_ALMOXARIFADO"},
    {"SELECT", "VORNE_MAT.ESTOQUE"},
    {"SELECT", "VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL"},
    {"EXECUTE", "VORNE.SET_NLS_PARAMETERS"},
    {"EXECUTE", "VORNE.PKG_VORNE"},
    {"EXECUTE", "VORNE.PERMISSAO_EMPRESA"},
    {"EXECUTE", "VORNE_MAT.ESTOQUE_ATUAL"},
    {"EXECUTE", "VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO"},
    {"EXECUTE", "VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES"},
    {"EXECUTE", "VORNE_MAT.F_QUANTIDADE_PENDENTE"},
    {"EXECUTE", "VORNE_MAT.F_QUANTIDADE_SOLICITADA"},
    {"EXECUTE", "VORNE_FIS.PKG_CONTABILIZACAO"},
    {"EXECUTE", "VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL"},
    // The stand-in's failure switch, so that the host's Simulações menu works for any user.
    {"EXECUTE", "VORNE.PKG_SIMULACAO"},
};

} // namespace

// Opens all schemas of a folder. With create false every file has to be there already; with create
// true a missing file is made first, while an existing one is attached as it is, and it is
// createSchema that refuses a folder already in use. No tables are made here. If a later schema
// fails, files made in earlier rounds of the loop stay on disk.
ErpDatabase::ErpDatabase(const QString &folder, bool create) : m_db(QStringLiteral(":memory:"))
{
    const QDir dir(folder);
    for (const QString &schema : schemaNames()) {
        // The schema VORNE_MAT, for instance, lives in VORNE_MAT.sqlite. The path is made
        // absolute, so a relative folder is taken from the current directory at this moment.
        const QString file = dir.absoluteFilePath(schema + QStringLiteral(".sqlite"));
        // ATTACH creates a missing file when the connection's flags allow it, so without this test
        // a mistyped folder could open as a set of empty databases instead of failing.
        if (!create && !QFileInfo::exists(file))
            throw vorne::db::DatabaseError(QStringLiteral("schema file %1 does not exist").arg(file));
        if (create && !QFileInfo::exists(file)) {
            // Readable by its owner only: SQLite would make it as the umask allows, and
            // the file holds every row, password hashes included.
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            // O_EXCL makes the open fail if the file has appeared since the test above, so a file
            // made by another process is not taken over. The descriptor is closed at once because
            // only the empty file is needed: SQLite treats a file of zero length as a new
            // database.
            if (fd < 0)
                throw vorne::db::DatabaseError(QStringLiteral("cannot create %1").arg(file));
            ::close(fd);
        }
        // The schema name becomes the qualifier in SQL. Tables of different schemas can then be
        // used over this one connection, as createSchema does.
        m_db.attach(file, schema);
    }
}

void ErpDatabase::exec(const QString &sql)
{
    vorne::db::sqlite::exec(m_db, sql);
}

// Fills a folder with a complete, empty ERP database: tables, wordings and grants, but no account
// and no role password, which come from addUser and setRolePassword. Throws if the folder cannot
// be made or holds any of the schema files. When a step fails after the files were created,
// nothing here removes them, so a second call on the same folder is refused until they are gone.
void createSchema(const QString &folder)
{
    QDir dir(folder);
    // Has to be read before mkpath, after which the folder exists in either case.
    const bool existed = dir.exists();
    if (!dir.mkpath(QStringLiteral(".")))
        throw vorne::db::DatabaseError(QStringLiteral("cannot create folder %1").arg(folder));
    // Only a folder made by this call is closed to other users; one that was there before keeps
    // the permissions its owner chose. The execute bit is what lets the owner enter the folder.
    if (!existed)
        QFile::setPermissions(dir.absolutePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // All names are tested before the first file is created. One leftover schema file is enough to
    // refuse, since the constructor would attach it without complaint and the CREATE TABLE
    // statements would then meet its old tables.
    for (const QString &schema : schemaNames()) {
        if (QFileInfo::exists(dir.absoluteFilePath(schema + QStringLiteral(".sqlite"))))
            throw vorne::db::DatabaseError(
                QStringLiteral("%1 already holds a database").arg(dir.absolutePath()));
    }
    ErpDatabase db(folder, true);
    // One transaction around the whole fill. Without it SQLite would commit after each statement,
    // which is slow, and a failure half way would leave the tables and rows written so far.
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QString::fromUtf8(kVorne));
    db.exec(QString::fromUtf8(kVorneMat));
    db.exec(QString::fromUtf8(kVorneFis));
    // Prepared only now because SQLite resolves table names when it prepares a statement, and
    // MENSAGEM_ERRO exists only once the kVorne script has run.
    Statement ins(db.handle(),
                  QStringLiteral("INSERT INTO VORNE.MENSAGEM_ERRO (CHAVE, MENSAGEM) VALUES (?1, ?2)"));
    for (const Wording &w : kWordings) {
        ins.bind(1, w.key);
        ins.bind(2, QString::fromUtf8(w.text));
        ins.run();
    }
    // These inserts join the transaction opened above, as grantPrivilege neither begins nor
    // commits one. The role is named here although it has no row in PAPEL yet; grants refer to it
    // by name alone.
    for (const Grant &g : kVorneUserGrants)
        grantPrivilege(db.handle(), QStringLiteral("VORNE_USER"), QLatin1String(g.privilege), QLatin1String(g.object));
    // Every session may have an error worded, also one whose role could not be enabled.
    grantPrivilege(db.handle(), QStringLiteral("PUBLIC"), QStringLiteral("EXECUTE"), QStringLiteral("VORNE.PKG_ERRO"));
    // The main database is in memory, so SQLite never commits attached files together
    // atomically (no super-journal), whatever the journal mode: a new folder is filled where
    // nobody uses it until it is complete (vorne-db create renames it into place). The files
    // stay in rollback-journal mode while they are filled; the demo generator, or the driver
    // at the first logon, puts them in write-ahead-log mode.
    db.exec(QStringLiteral("COMMIT"));
}

// Derives the PostgreSQL tables from the SQLite scripts, so the two cannot drift apart. The result
// holds the tables, their indexes and the two TABELA_TEMPORARIA rows. It has no CREATE SCHEMA, so
// the schemas must exist before it runs, and the wordings and grants that createSchema inserts
// from the C++ lists are not in it.
QString postgresTablesSql()
{
    QString sql = QString::fromUtf8(kVorne) + QString::fromUtf8(kVorneMat) + QString::fromUtf8(kVorneFis);
    // Oracle's INTEGER is a NUMBER too; keeping codes numeric on both sides of every
    // comparison lets the routines' numeric arguments use the indexes.
    static const struct {
        // A regular expression and its replacement. Matching is case-sensitive, and \b keeps it to
        // whole words: DATE is replaced in "DATA_SALDO DATE" but not inside 'UPDATE' in the CHECK
        // list. A new column or an SQL comment with NUMBER, INTEGER, DATE or BLOB as a whole
        // upper-case word would be rewritten too.
        const char *from, *to;
    } kRewrites[] = {
        {R"(\bVARCHAR2\()", "varchar("},
        {R"(\b(NUMBER|INTEGER)\b)", "numeric"},
        {R"(\bDATE\b)", "timestamp(0)"},
        {R"(\bBLOB\b)", "bytea"},
        {R"(\)\s*WITHOUT ROWID)", ")"},
        // SQLite names the index's schema, PostgreSQL the table's.
        {R"(CREATE INDEX (\w+)\.(\w+) ON (\w+))", "CREATE INDEX \\2 ON \\1.\\3"},
    };
    // Each rule runs over the whole text left by the one before. The new type names are in lower
    // case, so no later rule matches them again. The last rule turns "CREATE INDEX
    // VORNE.IX_VORNE_SESSION_NAME ON VORNE_SESSION" into "CREATE INDEX IX_VORNE_SESSION_NAME ON
    // VORNE.VORNE_SESSION".
    for (const auto &r : kRewrites)
        sql.replace(QRegularExpression(QLatin1String(r.from)), QLatin1String(r.to));
    return sql;
}

// Adds an active account that has no company, role or privilege of its own yet; those come from
// grantCompany, grantRole and grantPrivilege. This is a plain INSERT, so the primary key rejects a
// name that is already taken, and an existing password is not overwritten.
void addUser(sqlite3 *db, const QString &user, const QString &fullName, const QString &password,
             int iterations)
{
    const PasswordHash h = hashPassword(password, iterations);
    Statement st(db, QStringLiteral(
        "INSERT INTO VORNE.USUARIO (USUARIO, NOME, SENHA_HASH, SENHA_SALT, ITERACOES, ATIVO) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 1)"));
    // Stored in upper case, as in the grant functions, so that their rows match this one. "ana"
    // and "ANA" are therefore the same account.
    st.bind(1, user.toUpper());
    st.bind(2, fullName);
    st.bindBlob(3, h.digest);
    st.bindBlob(4, h.salt);
    // The count is kept beside the digest and salt because the hash can only be recomputed with
    // the same count. Rows with different counts can thus live side by side.
    st.bind(5, h.iterations);
    st.run();
}

// Lets an account work with one more company. A repeat changes nothing, thanks to OR IGNORE on the
// primary key. The table has no foreign keys, so neither the account nor the company is checked
// for existence, and the calls may come in any order.
void grantCompany(sqlite3 *db, const QString &user, int company)
{
    Statement st(db, QStringLiteral(
        "INSERT OR IGNORE INTO VORNE.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA) VALUES (?1, ?2)"));
    st.bind(1, user.toUpper());
    st.bind(2, company);
    st.run();
}

// Creates the role or changes its password. OR REPLACE deletes the old row and inserts a new one;
// memberships and grants survive this because PAPEL_USUARIO and PRIVILEGIO hold the role's name
// and no reference to the row.
void setRolePassword(sqlite3 *db, const QString &role, const QString &password, int iterations)
{
    const PasswordHash h = hashPassword(password, iterations);
    Statement st(db, QStringLiteral(
        "INSERT OR REPLACE INTO VORNE.PAPEL (NOME_PAPEL, SENHA_HASH, SENHA_SALT, ITERACOES) "
        "VALUES (?1, ?2, ?3, ?4)"));
    st.bind(1, role.toUpper());
    st.bindBlob(2, h.digest);
    st.bindBlob(3, h.salt);
    st.bind(4, h.iterations);
    st.run();
}

// Makes an account a member of a role; a repeat is ignored. It does not create the role, whose
// PAPEL row with the password comes from setRolePassword.
void grantRole(sqlite3 *db, const QString &user, const QString &role)
{
    Statement st(db, QStringLiteral(
        "INSERT OR IGNORE INTO VORNE.PAPEL_USUARIO (USUARIO, NOME_PAPEL) VALUES (?1, ?2)"));
    st.bind(1, user.toUpper());
    st.bind(2, role.toUpper());
    st.run();
}

} // namespace vorne::erp

namespace vorne::erp {

// Records a grant for an account, a role or PUBLIC, with all names in upper case to match the
// stored ones. Granting the same privilege on the same named object again adds no row, because of
// the UNIQUE constraint.
void grantPrivilege(sqlite3 *db, const QString &grantee, const QString &privilege, const QString &object)
{
    Statement st(db, QStringLiteral(
        "INSERT OR IGNORE INTO VORNE.PRIVILEGIO (GRANTEE, PRIVILEGIO, OBJETO) VALUES (?1, ?2, ?3)"));
    st.bind(1, grantee.toUpper());
    st.bind(2, privilege.toUpper());
    // For a privilege without an object, such as DBA, a null QString is passed, whichever kind of
    // empty string the caller gave.
    st.bind(3, object.isEmpty() ? QString() : object.toUpper());
    st.run();
}

// Writes a single DBA row for the name given. The account itself still has to be made with
// addUser.
void grantAdministrator(sqlite3 *db, const QString &user)
{
    grantPrivilege(db, user, QStringLiteral("DBA"), QString());
}

} // namespace vorne::erp

// The demo generator: same options give the same data; the data holds what the report and
// its windows need, at the scale asked for.

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "erp/demo.h"
#include "erp/schema.h"
#include "platform/data_access/sqlite_bridge.h"

using namespace vorne::erp;
using vorne::db::sqlite::Statement;

namespace {

// These tables must come out identical for equal seeds. A table that stores anything derived from
// a password cannot join the list, because passwords differ on every run and so would the digests.
const QStringList kDataTables = {
    QStringLiteral("VORNE_FIS.EMPRESA"), QStringLiteral("VORNE_MAT.ALMOXARIFADO"),
    QStringLiteral("VORNE_MAT.ENDERECO_ALMOXARIFADO"), QStringLiteral("VORNE_MAT.FAMILIA"),
    QStringLiteral("VORNE_MAT.GRUPO"), QStringLiteral("VORNE_MAT.IDENTIFICACAO"),
    QStringLiteral("VORNE_MAT.MATERIAL"), QStringLiteral("VORNE_MAT.ESTOQUE"),
    QStringLiteral("VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL"), QStringLiteral("VORNE_MAT.MOVIMENTO_ESTOQUE"),
    QStringLiteral("VORNE_MAT.PEDIDO_COMPRA"), QStringLiteral("VORNE_MAT.PEDIDO_COMPRA_ITEM"),
    QStringLiteral("VORNE_MAT.SOLICITACAO_COMPRA"), QStringLiteral("VORNE_MAT.SOLICITACAO_COMPRA_ITEM"),
    QStringLiteral("VORNE.USUARIO_EMPRESA"), QStringLiteral("VORNE.PAPEL_USUARIO")};

// A digest of every row of the data tables.
QByteArray digest(const QString &folder)
{
    ErpDatabase db(folder);
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &t : kDataTables) {
        int cols = 0;
        {
            // This statement is prepared but never stepped: SQLite knows the column count as soon
            // as the query is compiled.
            Statement probe(db.handle(), QStringLiteral("SELECT * FROM %1").arg(t));
            cols = sqlite3_column_count(probe.handle());
        }
        // Sorting by every column position, such as "1,2,3" for three columns, makes the digest
        // depend on the rows' content and not on the order they were inserted in. Rows that still
        // tie are equal, so their order does not matter.
        QStringList order;
        for (int c = 1; c <= cols; ++c)
            order << QString::number(c);
        Statement st(db.handle(), QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(t, order.join(QLatin1Char(','))));
        while (st.step()) {
            for (int c = 0; c < cols; ++c) {
                // A null is hashed as a marker of its own, so it differs from an empty text. The
                // tab after each value and the newline after each row keep the boundaries:
                // "ab","c" and "a","bc" give different digests.
                h.addData(st.isNull(c) ? QByteArray("\\N") : st.blob(c));
                h.addData(QByteArray("\t"));
            }
            h.addData(QByteArray("\n"));
        }
    }
    return h.result();
}

// The result of step is not checked, so the query must yield a row. The COUNT queries used here do
// so even when nothing matches.
qint64 scalar(ErpDatabase &db, const QString &sql)
{
    Statement st(db.handle(), sql);
    st.step();
    return st.int64(0);
}

// Only the seed varies between callers, so a difference between two databases built from these
// options comes from the seed or from the secure generator.
DemoOptions smallOptions(quint64 seed)
{
    DemoOptions o;
    o.materials = 80;
    o.warehouses = 3;
    o.companies = 2;
    o.months = 4;
    o.seed = seed;
    // A fixed reference date keeps the generated history from moving with the calendar; the date
    // bounds in ScaleAndContents rely on it.
    o.today = QDate(2024, 4, 15);
    // A low count keeps the password hashing quick, as these tests do not measure its strength.
    o.passwordIterations = 1000;
    return o;
}

// Two databases share seed 7 and a third uses seed 8, each in its own folder because the generator
// refuses one that already holds a database.
TEST(Demo, SameSeedSameDataOtherSeedOtherData)
{
    QTemporaryDir dir;
    const auto a = createDemoDatabase(dir.filePath(QStringLiteral("a")), smallOptions(7));
    const auto b = createDemoDatabase(dir.filePath(QStringLiteral("b")), smallOptions(7));
    createDemoDatabase(dir.filePath(QStringLiteral("c")), smallOptions(8));
    EXPECT_EQ(digest(dir.filePath(QStringLiteral("a"))), digest(dir.filePath(QStringLiteral("b"))));
    EXPECT_NE(digest(dir.filePath(QStringLiteral("a"))), digest(dir.filePath(QStringLiteral("c"))));
    // The counts come from the generator's own result and not from the tables, so the digests do
    // not cover them.
    EXPECT_EQ(a.stockRecords, b.stockRecords);
    EXPECT_EQ(a.movements, b.movements);
    // Passwords are never reproducible: they come from the secure generator each time.
    ASSERT_EQ(a.users.size(), b.users.size());
    EXPECT_NE(a.users.first().password, b.users.first().password);
    EXPECT_NE(a.rolePassword, b.rolePassword);
}

// The schema alone is enough to be refused: the folder holds tables but none of the generator's
// rows.
TEST(Demo, RefusesAFolderThatHoldsADatabase)
{
    QTemporaryDir dir;
    createSchema(dir.path());
    EXPECT_THROW(createDemoDatabase(dir.path(), smallOptions(1)), vorne::db::DatabaseError);
}

// Most rules are checked by counting the rows that break them and expecting 0, so a failure prints
// how many rows are wrong. In the balance check TOTAL gives 0.0 for a record without movements,
// where SUM would give null and hide the record; the 0.001 margin absorbs floating-point rounding.
// The date check uses IS NOT, so a null on just one side counts as a mismatch.
TEST(Demo, ScaleAndContents)
{
    QTemporaryDir dir;
    DemoOptions o = smallOptions(3);
    o.materials = 400;
    o.warehouses = 9; // the seventh is inactive and holds no stock
    o.companies = 3;
    // Six months back from 2024-04-15 is 2023-10-15, the lower bound of the history check below. A
    // change here or to the reference date must be carried over to that query.
    o.months = 6;
    const DemoResult r = createDemoDatabase(dir.path(), o);
    ErpDatabase db(dir.path());

    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL")), 400);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_FIS.EMPRESA")), 3);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO")), 9);
    // Each material has a record in each active warehouse: 9 warehouses less the inactive one
    // leave 8, and 400 * 8 = 3200.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE")), 400 * 8);
    EXPECT_EQ(r.stockRecords, 400 * 8);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MOVIMENTO_ESTOQUE")), r.movements);
    // COUNT(DISTINCT) skips nulls, so reaching 400 shows both that no name repeats and that none
    // is missing.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(DISTINCT NOME) FROM VORNE_MAT.MATERIAL")), 400);
    // Every warehouse belongs to an existing company; every address to its warehouse.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO A WHERE NOT EXISTS "
                                        "(SELECT 1 FROM VORNE_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = A.CODIGO_EMPRESA)")), 0);
    // The join leaves out records without an address, which are a valid case and are required
    // further down.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE S JOIN VORNE_MAT.ENDERECO_ALMOXARIFADO E "
                                        "ON E.ID_ENDERECO_ALMOXARIFADO = S.ID_ENDERECO_ALMOXARIFADO "
                                        "WHERE E.CODIGO_ALMOXARIFADO <> S.CODIGO_ALMOXARIFADO")), 0);
    // Each balance is the signed sum of its movements, and never negative.
    EXPECT_EQ(scalar(db, QStringLiteral(
        "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE S WHERE S.SALDO IS NOT NULL AND (S.SALDO < 0 OR abs(S.SALDO - "
        "(SELECT TOTAL(CASE M.TIPO WHEN 'S' THEN -M.QUANTIDADE ELSE M.QUANTIDADE END) FROM VORNE_MAT.MOVIMENTO_ESTOQUE M "
        "WHERE M.CODIGO_MATERIAL = S.CODIGO_MATERIAL AND M.CODIGO_ALMOXARIFADO = S.CODIGO_ALMOXARIFADO)) > 0.001)")), 0);
    // The balance's date is that of the record's last movement.
    EXPECT_EQ(scalar(db, QStringLiteral(
        "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE S WHERE S.SALDO IS NOT NULL AND S.DATA_SALDO IS NOT "
        "(SELECT MAX(M.DATA) FROM VORNE_MAT.MOVIMENTO_ESTOQUE M "
        "WHERE M.CODIGO_MATERIAL = S.CODIGO_MATERIAL AND M.CODIGO_ALMOXARIFADO = S.CODIGO_ALMOXARIFADO)")), 0);
    // History lies in the months asked for, before the reference date.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MOVIMENTO_ESTOQUE "
                                        "WHERE DATA < '2023-10-15' OR DATA >= '2024-04-15'")), 0);
    // The cases the report must handle are all present.
    const struct {
        // The label is printed when the check fails, since the count alone would not tell which
        // case is absent.
        const char *what;
        // Each query has to return a count, as the loop below only asks for more than zero.
        const char *sql;
    } present[] = {
        {"record without address", "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE WHERE ID_ENDERECO_ALMOXARIFADO IS NULL"},
        {"record without balance", "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE WHERE SALDO IS NULL"},
        {"record without minimum", "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE WHERE ESTOQUE_MINIMO IS NULL"},
        {"zero minimum", "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE WHERE ESTOQUE_MINIMO = 0"},
        {"under minimum", "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE WHERE SALDO < ESTOQUE_MINIMO"},
        {"over maximum", "SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE WHERE SALDO > ESTOQUE_MAXIMO AND ESTOQUE_MAXIMO > 0"},
        {"material without XYZ", "SELECT COUNT(*) FROM VORNE_MAT.MATERIAL WHERE XYZ IS NULL"},
        {"material without identification", "SELECT COUNT(*) FROM VORNE_MAT.MATERIAL WHERE CODIGO_IDENTIFICACAO IS NULL"},
        {"blocked material", "SELECT COUNT(*) FROM VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL WHERE TIPO = 'B'"},
        {"D beside B on one date", "SELECT COUNT(*) FROM VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL B JOIN "
                                   "VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL D ON D.CODIGO_MATERIAL = B.CODIGO_MATERIAL "
                                   "AND D.DATA = B.DATA AND B.TIPO = 'B' AND D.TIPO = 'D'"},
        {"open order", "SELECT COUNT(*) FROM VORNE_MAT.PEDIDO_COMPRA WHERE SITUACAO = 'A'"},
        {"open requisition", "SELECT COUNT(*) FROM VORNE_MAT.SOLICITACAO_COMPRA WHERE SITUACAO = 'A'"},
        {"inactive address", "SELECT COUNT(*) FROM VORNE_MAT.ENDERECO_ALMOXARIFADO WHERE ATIVO = 0"},
        {"inactive warehouse", "SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO WHERE ATIVO = 0"},
    };
    // EXPECT lets the loop go on after a failure, so one run lists every missing case.
    for (const auto &p : present)
        EXPECT_GT(scalar(db, QString::fromLatin1(p.sql)), 0) << p.what;

    // Logos are real bitmaps.
    Statement logos(db.handle(), QStringLiteral("SELECT LOGOTIPO FROM VORNE_FIS.EMPRESA"));
    // Counting the rows keeps the loop from passing unnoticed when the query returns nothing.
    int n = 0;
    while (logos.step()) {
        const QByteArray bytes = logos.blob(0);
        // A null logo would read as empty bytes and fail here, so every generated company needs
        // one, unlike in the handmade fixture.
        EXPECT_TRUE(bytes.startsWith("BM"));
        QImage img;
        // The signature alone proves little, so the bytes are also decoded; naming the format
        // stops Qt from accepting another image type.
        EXPECT_TRUE(img.loadFromData(bytes, "BMP"));
        EXPECT_FALSE(img.isNull());
        ++n;
    }
    // One logo row for each of the three companies set in the options above.
    EXPECT_EQ(n, 3);

    // Users may work with their companies; the role is granted to each.
    ASSERT_FALSE(r.users.isEmpty());
    for (const DemoUser &u : r.users) {
        EXPECT_FALSE(u.password.isEmpty());
        // The number of grants is compared, not which companies they name. The user name must be
        // stored with the same spelling as in the result, as the SQL compares it unchanged.
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE.USUARIO_EMPRESA WHERE USUARIO = '%1'").arg(u.user)),
                  u.companies.size());
        // Exactly one row is expected, so a role granted twice fails just as a missing one does.
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT COUNT(*) FROM VORNE.PAPEL_USUARIO WHERE USUARIO = '%1' "
                                            "AND NOME_PAPEL = 'VORNE_USER'").arg(u.user)), 1);
    }
}

} // namespace

// The query object: parameters, fields, navigation, local edits and recovery from bad input.

#include <QDateTime>

#include <functional>

#include "fixture.h"
#include "platform/core/exception.h"

namespace vorne::db::test {
namespace {

using ::testing::HasSubstr;
using Queries = BothBackends;

TEST_P(Queries, RepeatedNameIsOneParameter)
{
    Query q;
    q.setText(QStringList{QStringLiteral("SELECT :A + :a + :B R"), QStringLiteral("FROM DUAL")});
    EXPECT_EQ(q.paramNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    q.setParamInteger(QStringLiteral("a"), 1);
    q.setParamFloat(QStringLiteral("b"), 2.5);
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("r")).asFloat(), 4.5);
}

TEST_P(Queries, ChangingTheTextKeepsValuesOfRemainingNames)
{
    if (backend() == Backend::PostgreSQL) // a bare parameter in "IS NULL" has no type for the server yet
        GTEST_SKIP() << "the PostgreSQL printer does not type a parameter tested alone with IS NULL yet";
    Query q;
    q.setText(QStringLiteral("SELECT :A R, :B S FROM DUAL"));
    q.setParamInteger(QStringLiteral("A"), 1);
    q.setParamText(QStringLiteral("B"), QStringLiteral("bê"));
    q.open();
    q.addLine(QStringLiteral("WHERE :C IS NULL"));
    EXPECT_FALSE(q.isOpen()); // changing the text closed it
    EXPECT_TRUE(q.isParamBound(QStringLiteral("a")));
    try {
        q.open();
        FAIL() << "opened with :C unbound";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No value for parameter 'C'"));
    }
    q.setParamNull(QStringLiteral("C"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("S")).asString(), QStringLiteral("bê"));
    q.setText(QStringLiteral("SELECT :B S FROM DUAL"));
    EXPECT_FALSE(q.hasParam(QStringLiteral("A")));
    try {
        q.setParamInteger(QStringLiteral("A"), 1);
        FAIL() << "bound a parameter that is not in the statement";
    } catch (const DatabaseError &e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("'A' not found"));
    }
}

TEST_P(Queries, BoundValuesKeepOracleMeaning)
{
    Query q;
    q.setText(QStringLiteral("SELECT NVL(:t, 'nulo') R, CASE WHEN :t IS NULL THEN 1 ELSE 0 END N FROM DUAL"));
    q.setParamText(QStringLiteral("t"), QString());
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("R")).asString(), QStringLiteral("nulo")); // '' bound is NULL
    EXPECT_EQ(q.field(QStringLiteral("N")).asInteger(), 1);

    // a calendar date binds as the stored date text and compares with DATE columns
    q.setText(QStringLiteral("SELECT RAZAO_SOCIAL, CRIADA FROM VORNE_FIS.EMPRESA WHERE CRIADA = :d"));
    q.setParamDate(QStringLiteral("d"), QDate(2020, 3, 15));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("CRIADA")).asDateTime(), QDateTime(QDate(2020, 3, 15), QTime(0, 0)));
    EXPECT_EQ(q.field(QStringLiteral("CRIADA")).asVariant().typeId(), QMetaType::QDateTime);

    // BuscarValor binds codes as text; the comparison converts them
    q.setText(QStringLiteral("SELECT Nome FROM VORNE_MAT.Almoxarifado WHERE Codigo_Almoxarifado = :1"));
    q.setParamText(QStringLiteral("1"), QStringLiteral("20"));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("Obra"));
}

TEST_P(Queries, NavigationAndFields)
{
    Query q;
    q.setText(QStringLiteral("SELECT CODIGO_MATERIAL, NOME, CODIGO_MATERIAL / 4 Q, XYZ FROM VORNE_MAT.MATERIAL ORDER BY 1"));
    q.open();
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    QList<qint64> codes;
    for (q.first(); !q.eof(); q.next())
        codes << q.field(QStringLiteral("codigo_material")).asInteger();
    EXPECT_EQ(codes, (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(q.field(QStringLiteral("Q")).asFloat(), 1.0); // still on the last row
    EXPECT_TRUE(q.field(QStringLiteral("XYZ")).isNull());
    EXPECT_EQ(q.field(QStringLiteral("XYZ")).asString(), QString());
    q.first();
    EXPECT_EQ(q.field(2).asString(), QStringLiteral("0.25"));
    EXPECT_EQ(q.field(2).asInteger(), 0);
    EXPECT_THROW(q.field(QStringLiteral("NAO_HA")), DatabaseError);
    EXPECT_THROW(q.field(QStringLiteral("NOME")).asFloat(), vorne::ConvertError);

    q.setText(QStringLiteral("SELECT NOME FROM VORNE_MAT.MATERIAL WHERE 1 = 0"));
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.field(0).isNull());
}

// A report's query read forward: the same rows in the same order as a query that reads them
// all, one held at a time; going back means running it again; another statement runs on the
// connection between two rows.
TEST_P(Queries, ForwardOnlyReadsRowByRow)
{
    // No ORDER BY: the table's own order, which nothing has to sort.
    const QString sql = QStringLiteral("SELECT CODIGO_MATERIAL, NOME FROM VORNE_MAT.MATERIAL");
    Query all;
    all.setText(sql);
    all.open();
    QList<QVariantList> expected;
    for (all.first(); !all.eof(); all.next())
        expected << QVariantList{all.field(0).asVariant(), all.field(1).asVariant()};
    ASSERT_EQ(expected.size(), 4);

    Query q;
    q.setForwardOnly(true);
    q.setText(sql);
    EXPECT_TRUE(q.isForwardOnly()); // kept when the text changes
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 0)
            q.open();
        else
            q.first(); // runs the statement again
        EXPECT_TRUE(q.bof());
        QList<QVariantList> rows;
        for (; !q.eof(); q.next()) {
            rows << QVariantList{q.field(0).asVariant(), q.field(1).asVariant()};
            EXPECT_EQ(q.recNo(), rows.size() - 1);
            EXPECT_EQ(q.recordCount(), rows.size()); // rows read so far
            if (rows.size() == 2) {
                EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.MATERIAL")), QStringLiteral("4"));
            }
        }
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(q.field(0).asInteger(), 4); // the last row stays current
    }
    EXPECT_FALSE(q.sortedBeforeFirstRow());
    for (const auto &randomAccess : std::initializer_list<std::function<void()>>{
             [&] { q.prior(); }, [&] { q.last(); }, [&] { q.setRecNo(0); }, [&] { q.valueAt(0, 0); }})
        EXPECT_THROW(randomAccess(), DatabaseError);

    // An order no index gives is sorted before the first row comes out.
    q.setText(QStringLiteral("SELECT NOME FROM VORNE_MAT.MATERIAL ORDER BY NOME"));
    q.open();
    if (backend() == Backend::SQLite) { // the server does not say how it produced the first row
        EXPECT_TRUE(q.sortedBeforeFirstRow());
    }

    q.setText(QStringLiteral("SELECT NOME FROM VORNE_MAT.MATERIAL WHERE 1 = 0"));
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.isEmpty());
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_TRUE(q.field(0).isNull());
    q.first();
    EXPECT_TRUE(q.eof());

    // Closing mid-way lets the connection go: the same statement runs again at once.
    q.setText(sql);
    q.open();
    q.next();
    q.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(CODIGO_MATERIAL) FROM VORNE_MAT.MATERIAL")), QStringLiteral("4"));
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}

TEST_P(Queries, LocalEditsLiveForOneOpeningOnly)
{
    Query q;
    q.setText(QStringLiteral("SELECT CODIGO_MATERIAL, NOME FROM VORNE_MAT.MATERIAL ORDER BY 1"));
    q.open();
    q.setFieldValue(QStringLiteral("NOME"), QStringLiteral("editado"));
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("editado"));
    q.next();
    q.prior();
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("editado"));
    // a grid marks rows without moving
    q.setValueAt(2, 1, QStringLiteral("marcado"));
    EXPECT_EQ(q.valueAt(2, 1).toString(), QStringLiteral("marcado"));
    q.setRecNo(2);
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("marcado"));
    EXPECT_THROW(q.setRecNo(4), DatabaseError);
    q.close();
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("NOME")).asString(), QStringLiteral("Parafuso sextavado"));
    EXPECT_EQ(storedValue(QStringLiteral("VORNE_MAT"), QStringLiteral("SELECT NOME FROM MATERIAL WHERE CODIGO_MATERIAL = 1")),
        QStringLiteral("Parafuso sextavado"));
}

TEST_P(Queries, WrappedLookupStatementRuns)
{
    Query q;
    q.setText(QStringList{QStringLiteral("SELECT * FROM ("),
        QStringLiteral("SELECT CODIGO_MATERIAL \"Código\", NOME FROM VORNE_MAT.MATERIAL"), QStringLiteral(")"),
        QStringLiteral("/* Clausula WHERE */"), QStringLiteral("WHERE Upper(\"NOME\") LIKE '%PARAFUSO%' "),
        QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY \"Código\"")});
    q.open();
    EXPECT_EQ(q.fieldNames(), (QStringList{QStringLiteral("Código"), QStringLiteral("NOME")}));
    EXPECT_EQ(q.recordCount(), 3);
    // a quoted name that matches no column is an error, never a text constant
    q.setText(QStringLiteral("SELECT * FROM VORNE_MAT.MATERIAL WHERE \"NAO_HA\" = 'NAO_HA'"));
    EXPECT_THROW(q.open(), DatabaseError);
}

TEST_P(Queries, BadInputLeavesTheConnectionUsable)
{
    struct Bad {
        const char *sql;
        const char *message;
        int code;
        bool serverToo = true;
    };
    const Bad bad[] = {
        {"SELEC NOME FROM DUAL", "ORA-00900", 900},
        {"SELECT NOME FROM VORNE_MAT.XPTO", "ORA-00942: table or view does not exist: VORNE_MAT.XPTO", 942},
        {"SELECT NAO_HA FROM VORNE_MAT.MATERIAL", "ORA-00904: NAO_HA: invalid identifier", 904},
        {"SELECT (1 FROM DUAL", "ORA-00907", 907},
        {"SELECT 'aberto FROM DUAL", "ORA-01756", 1756},
        {"SELECT TESTE.FALHA FROM DUAL", "ORA-20001: falha de teste", 20001},
        {"SELECT TESTE.ESTOQUE(1, 2, 'ontem') FROM DUAL", "ORA-20002", 20002},
        // The server does not tell a wrong argument count from a missing function, and the
        // PostgreSQL printer does not convert a text in arithmetic yet.
        {"SELECT TESTE.SOMA(1) FROM DUAL", "PLS-00306", 0, false},
        {"SELECT NOME + 1 FROM VORNE_MAT.MATERIAL", "ORA-01722: invalid number", 1722, false},
    };
    for (const Bad &b : bad) {
        if (backend() == Backend::PostgreSQL && !b.serverToo)
            continue;
        Query q;
        q.setText(QString::fromUtf8(b.sql));
        try {
            q.open();
            ADD_FAILURE() << "no error for " << b.sql;
        } catch (const DatabaseError &e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr(b.message)) << b.sql;
            if (b.code) {
                EXPECT_EQ(e.code(), b.code) << b.sql;
            }
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE_FIS.EMPRESA")), QStringLiteral("2")) << b.sql;
    }
    const Bad badChanges[] = {
        {"INSERT INTO VORNE_MAT.T_MINUSC (CODIGO, NOME) VALUES (1, 'de novo')", "ORA-00001: unique constraint violated", 1},
        {"INSERT INTO VORNE_MAT.T_MINUSC (CODIGO, NOME) VALUES (2, '')", "ORA-01400: cannot insert NULL", 1400},
    };
    for (const Bad &b : badChanges) {
        Query q;
        q.setText(QString::fromUtf8(b.sql));
        try {
            q.execute();
            ADD_FAILURE() << "no error for " << b.sql;
        } catch (const DatabaseError &e) {
            EXPECT_THAT(e.message().toStdString(), HasSubstr(b.message)) << b.sql;
            EXPECT_EQ(e.code(), b.code) << b.sql;
        }
    }
    Query q;
    q.setText(QStringLiteral("DELETE VORNE.LOG"));
    EXPECT_THROW(q.open(), DatabaseError); // no rows to open: execute it
    q.setText(QStringLiteral("SELECT 1 FROM DUAL"));
    Query noDatabase(QStringLiteral("Nenhum"));
    noDatabase.setText(QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_THROW(noDatabase.open(), DatabaseError);
}

// A block whose closing RELEASE fails (the commit refused: on the server a deferred foreign key
// that does not hold, on a folder a block that writes two schema files) undoes the whole
// block and reports the failure; no transaction stays open behind it, and the next block can
// set its savepoint again.
TEST_P(Queries, AFailingBlockReleaseUndoesTheBlock)
{
    QString failing;
    int code = 0;
    if (backend() == Backend::PostgreSQL) {
        m_serverDb->admin()->execScript(QStringLiteral(
            "SET ROLE %1; CREATE TABLE vorne.pai (id numeric PRIMARY KEY);"
            "CREATE TABLE vorne.filho (pid numeric REFERENCES vorne.pai DEFERRABLE INITIALLY DEFERRED); RESET ROLE")
                                            .arg(QLatin1String(kServerUser)));
        failing = QStringLiteral("BEGIN INSERT INTO VORNE.LOG (TEXTO) VALUES ('bloco'); "
                                 "INSERT INTO VORNE.FILHO (PID) VALUES (7); END;");
        code = 2291;
    } else {
        failing = QStringLiteral("BEGIN INSERT INTO VORNE.LOG (TEXTO) VALUES ('bloco'); "
                                 "UPDATE VORNE_MAT.ALMOXARIFADO SET NOME = 'bloco' WHERE CODIGO_ALMOXARIFADO = 10; END;");
        code = 2055;
    }
    Query q;
    q.setText(failing);
    try {
        q.execute();
        ADD_FAILURE() << "the block's release did not fail";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), code) << e.message().toStdString();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE.LOG WHERE TEXTO = 'bloco'")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = 10")),
        QStringLiteral("Central"));
    // What runs next commits at once: another connection sees it.
    q.setText(QStringLiteral("BEGIN INSERT INTO VORNE.LOG (TEXTO) VALUES ('depois'); "
                             "INSERT INTO VORNE.LOG (TEXTO) VALUES ('depois'); END;"));
    q.execute();
    EXPECT_EQ(storedValue(QStringLiteral("VORNE"), QStringLiteral("SELECT COUNT(*) FROM log WHERE texto = 'depois'")),
        QStringLiteral("2"));
}

INSTANTIATE_TEST_SUITE_P(Backends, Queries, bothBackends(), backendName);

} // namespace
} // namespace vorne::db::test

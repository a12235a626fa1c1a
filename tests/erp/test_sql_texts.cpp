// Every SQL text of the system, as its windows and routines send it, run through the
// "ORACLE" driver on the handmade fixture, with the result it has on Oracle. Each case runs
// on a fresh copy of the fixture, so cases that change data stand alone.

#include <QDateTime>
#include <functional>
#include <gtest/gtest.h>

#include "erp/schema.h"
#include "platform/data_access/error.h"
#include "platform/data_access/sqlite_bridge.h"
#include "tests/support/erp_fixture.h"

using namespace erptest;

namespace {

using Rows = std::vector<QVariantMap>;
using Values = QList<QVariantList>;

// The record that HasItsOracleResult works through. On a session that is already logged on it runs
// setup, sessionSetup and before, then text with its params, and last it judges error, columns,
// rows and afterQuery. An empty field skips its step, with one exception: on a query an empty rows
// list is itself a claim, namely that the query returns nothing.
struct SqlCase {
    const char *name;
    QStringList text;                             // the statement, line by line
    QList<std::pair<QString, QVariant>> params;   // bound by name
    // Compared as a whole list, so order and letter case count: an unquoted Nome must come back as
    // NOME, a quoted "Código" as written. Left empty, the names go unchecked.
    QStringList columns;                          // expected result columns (queries)
    // Cells are compared as the text normal() makes of them, so a date may be written as a string
    // and a number as an int.
    Values rows;                                  // expected rows, in order
    // True sends the text through execute() and skips the comparison of columns and rows; what the
    // statement did can then be seen only through afterQuery.
    bool execute = false;                         // a statement without rows
    QString setup;                                // SQLite text run on the files first
    // Needed for rows in the session tables, which live in the temp schema of the session's own
    // connection and cannot be reached from another one.
    QString sessionSetup;                         // SQLite text run on the session's connection
    QStringList before;                           // Oracle statements run first (session state)
    // Empty means the statement must succeed. When it is set and the error arrives, the test ends
    // there, so rows and afterQuery of such a case are not looked at.
    QString error;                                // expected error text fragment
    // Only the first field of its first row is read, by position, so the column needs no
    // particular name.
    QString afterQuery;                           // a one-value query run afterwards...
    QVariant afterValue;                          // ...and its expected value
    // Set it where the outer statement has no ORDER BY. Both sides are then sorted before
    // comparing, so a missing or doubled row still fails.
    bool unordered = false;                       // the statement fixes no order
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of SqlCase. Without
// it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const SqlCase &c, std::ostream *os) { *os << c.name; }

// Values compare as Oracle would print them: numbers by value, dates as text.
QString normal(const QVariant &v)
{
    // Tested before the type, because a null value turned into text would be an empty string and
    // could not be told from real empty text.
    if (isNullValue(v))
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        // Whole and fractional types go through double, so an expected int 1 equals a driver's
        // 1.0: both become "1". Twelve significant digits hide rounding noise, and also any
        // difference beyond the twelfth digit.
        return QString::number(v.toDouble(), 'g', 12);
    case QMetaType::QDateTime:
        // The same layout as the date strings in the expected rows, such as 2024-04-14 00:00:00;
        // fractions of a second are dropped.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        // Text arrives here unchanged, so a text cell '1' and a number 1 compare equal; the cases
        // do not check a column's type.
        return v.toString();
    }
}

// Turns each row into a list of strings, which has both an equality and an ordering. QVariant has
// no general ordering, so the unordered cases could not be sorted without this step.
QList<QStringList> normalRows(const Values &rows)
{
    QList<QStringList> out;
    for (const QVariantList &r : rows) {
        QStringList line;
        for (const QVariant &v : r)
            line << normal(v);
        out << line;
    }
    return out;
}

// Builds a lookup's text by putting the statement in a subquery and the search and sort lines
// after it. Those lines can therefore name only the subquery's output columns, such as "Razão
// Social", not the table's own. Empty lines are left out: with neither search nor sort the text
// has five lines, with both it has seven.
QStringList wrap2(const QString &sql, const QString &search = QString(), const QString &sort = QString())
{
    QStringList t = {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */")};
    if (!search.isEmpty())
        t << search;
    t << QStringLiteral("/* Clausula ORDER BY */");
    if (!sort.isEmpty())
        t << sort;
    return t;
}

// situation: the last line when the dialog filters on its situation column (may be empty).
QStringList wrap3(const QString &sql, const QString &search, const QStringList &situation = {})
{
    // The situation comes after the ORDER BY marker, which works because the marker is only a
    // comment: " AND ATIVO = 1 " still continues the WHERE of the search line. For that reason
    // search must hold a WHERE whenever a situation is given. Unlike wrap2, an empty situation
    // line is kept as a line.
    return QStringList{QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "), QStringLiteral("/* Clausula WHERE */"),
                       search, QStringLiteral("/* Clausula ORDER BY */")}
           + situation;
}

// Holds no value; expected rows use it where the query must return NULL.
const QVariant N;
// The rights condition sits inside the statement that wrap2 encloses, so a search line can narrow
// the companies shown but cannot bring back one the user has no right to.
const QString kEmpresaLookup = QStringLiteral(
    "SELECT codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" FROM vorne_fis.empresa "
    "where vorne.permissao_empresa(empresa.codigo_empresa) = 1");
// Nome and ativo have no quotes, so they come out as NOME and ATIVO, the spellings that the search
// line, the situation line and the expected columns use.
const QString kAlmoxLookup =
    QStringLiteral("SELECT Codigo_Almoxarifado \"Código\", Nome, ativo FROM VORNE_MAT.ALMOXARIFADO");
const QString kEnderecoLookup = QStringLiteral(
    "SELECT * FROM (SELECT E.ID_ENDERECO_ALMOXARIFADO \"Código\", E.DESCRICAO \"Descrição\"\n"
    "  FROM VORNE_MAT.ENDERECO_ALMOXARIFADO E WHERE E.ATIVO = 1 AND E.CODIGO_ALMOXARIFADO = 10\n"
    "union all\n"
    "SELECT 0, '<Todos>' FROM dual) TMP ORDER BY \"Código\"");
// Warehouse 0: no warehouse condition.
const QString kEnderecoLookupAll = QStringLiteral(
    "SELECT * FROM (SELECT E.ID_ENDERECO_ALMOXARIFADO \"Código\", E.DESCRICAO \"Descrição\"\n"
    "  FROM VORNE_MAT.ENDERECO_ALMOXARIFADO E WHERE E.ATIVO = 1\n"
    "union all\n"
    "SELECT 0, '<Todos>' FROM dual) TMP ORDER BY \"Código\"");
const QString kIdentLookup = QStringLiteral(
    "SELECT Codigo_Identificacao \"Código\", Descricao \"Descrição\" FROM VORNE_MAT.IDENTIFICACAO");
const QString kMaterialLookupAll = QStringLiteral("SELECT CODIGO_MATERIAL \"Código\", NOME \"Material\" FROM VORNE_MAT.MATERIAL");
// Built from the constant above it. Both are initialised at start-up in the order they are
// written, so kMaterialLookupAll must stay first.
const QString kMaterialLookup = kMaterialLookupAll + QStringLiteral(" WHERE CODIGO_FAMILIA = 1 AND CODIGO_GRUPO = 2");
// Not meant for wrap2: the search text is bound as :wordsearch instead of being written into an
// added WHERE line. Oracle's LIKE heeds case, and nothing here applies Upper() to the name.
const QStringList kFamiliaLookup = {QStringLiteral("SELECT Nome \"Descrição\", CODIGO_Familia \"Código\""),
                                    QStringLiteral("  FROM VORNE_MAT.Familia"),
                                    QStringLiteral(" WHERE nome like :wordsearch ")};
// In LIKE an asterisk is an ordinary character, so the pattern matches names that begin with *BDE*
// and passes over X*BDE*OTHER. Sorting by n_value gives LANGUAGE (1) before USER NAME (2), the
// reverse of the order in which kHandOverRows inserts them.
const QString kHandOver = QStringLiteral("select * from vorne.vorne_session where name like '*BDE*%' order by n_value");
// The host's hand-over rows, written on the session that reads them (a session table).
const QStringList kHandOverRows = {
    QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*USER NAME', 'ANA', 2)"),
    QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '1', 1)"),
    QStringLiteral("insert into vorne.vorne_session (name, c_value, n_value) values ('X*BDE*OTHER', 'keep', 3)")};
const QString kSetEmpresa1 = QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(1); END;");
// Longer than the 250 characters that the inconsistency list's substr keeps, so the cut shows in
// the result.
const QString kLongText = QString(300, QLatin1Char('x'));

QString param(const char *name) { return QString::fromLatin1(name); }

// Makes a case for a statement that returns rows. The name is kept as a pointer, so pass a
// literal. It also becomes the GoogleTest name, so it must be unique and made of letters, digits
// and underscores.
SqlCase q(const char *name, QStringList text, QStringList columns, Values rows)
{
    SqlCase c;
    c.name = name;
    c.text = std::move(text);
    c.columns = std::move(columns);
    c.rows = std::move(rows);
    return c;
}

// Makes a case for a statement without rows. With no afterQuery the case claims only that the
// statement runs without an error.
SqlCase exec(const char *name, QStringList text, QString afterQuery = {}, QVariant afterValue = {})
{
    SqlCase c;
    c.name = name;
    c.text = std::move(text);
    c.execute = true;
    c.afterQuery = std::move(afterQuery);
    c.afterValue = std::move(afterValue);
    return c;
}

// Takes the case by value, lets the function change that copy and returns it, so the rarer fields
// can be set inside a single push_back expression.
template <typename F> SqlCase with(SqlCase c, F change)
{
    change(c);
    return c;
}

// The list from which GoogleTest makes one test per entry. The expected values are the fixture's
// own data, so a change to the fixture's companies, warehouses, addresses or materials has to be
// followed here.
std::vector<SqlCase> cases()
{
    std::vector<SqlCase> v;
    // ---- Session hand-over and connection set-up -------------------------------------------
    v.push_back(with(q("handover_select", {kHandOver}, {"NAME", "C_VALUE", "N_VALUE"},
                       {{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("1"), 1},
                        {QStringLiteral("*BDE*USER NAME"), QStringLiteral("ANA"), 2}}),
                     [](SqlCase &c) { c.before = kHandOverRows; }));
    // Three rows go in and two match the pattern, so exactly one, X*BDE*OTHER, must be left. A
    // count of 0 would mean that the condition was lost, 3 that nothing was deleted.
    v.push_back(with(exec("handover_delete", {QStringLiteral("delete vorne.vorne_session where name like '*BDE*%'")},
                          QStringLiteral("select count(*) N from vorne.vorne_session"), 1),
                     [](SqlCase &c) { c.before = kHandOverRows; }));
    v.push_back(exec("set_role", {QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY ") + kRolePassword}));
    v.push_back(with(exec("set_role_wrong_password", {QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY Errada1")}),
                     [](SqlCase &c) { c.error = QStringLiteral("ORA-01979"); }));
    v.push_back(exec("set_nls_parameters", {QStringLiteral("BEGIN VORNE.SET_NLS_PARAMETERS; END;")}));
    // Company 2 is one that permissao_denied shows this user has no right to. The call is still
    // expected to take effect: setting the current company and having rights to it are separate
    // things.
    v.push_back(with(exec("set_empresa", {QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(:empresa); END;")},
                          QStringLiteral("select VORNE.PKG_VORNE.Get_Empresa EMPRESA from dual"), 2),
                     [](SqlCase &c) { c.params = {{param("empresa"), 2.0}}; }));
    // ---- Helper routines ---------------------------------------------------------------------
    v.push_back(q("empresa_atual_unset", {QStringLiteral("select VORNE.PKG_VORNE.Get_Empresa EMPRESA from dual")},
                  {"EMPRESA"}, {{N}}));
    // The pair of empresa_atual_unset: there a new session returns one row holding NULL, here the
    // same text returns 1 once the company has been set on the same session.
    v.push_back(with(q("empresa_atual", {QStringLiteral("select VORNE.PKG_VORNE.Get_Empresa EMPRESA from dual")},
                       {"EMPRESA"}, {{1}}),
                     [](SqlCase &c) { c.before = {kSetEmpresa1}; }));
    v.push_back(with(q("nome_empresa", {QStringLiteral("select RAZAO_SOCIAL NOME from VORNE_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")},
                       {"NOME"}, {{QStringLiteral("Metalúrgica Teste Ltda.")}}),
                     [](SqlCase &c) { c.params = {{param("empresa"), 1.0}}; }));
    // An unknown company gives no row at all, which differs from one row holding NULL; the
    // comparison keeps the two apart.
    v.push_back(with(q("nome_empresa_missing", {QStringLiteral("select RAZAO_SOCIAL NOME from VORNE_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")},
                       {"NOME"}, {}),
                     [](SqlCase &c) { c.params = {{param("empresa"), 9.0}}; }));
    // Company 2 exists but has no logo, so the answer is one row with NULL.
    v.push_back(with(q("logotipo_none", {QStringLiteral("SELECT LOGOTIPO FROM VORNE_FIS.EMPRESA"),
                                         QStringLiteral(" WHERE CODIGO_EMPRESA = VORNE.PKG_VORNE.GET_EMPRESA")},
                       {"LOGOTIPO"}, {{N}}),
                     [](SqlCase &c) { c.before = {QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(2); END;")}; }));
    // With no company set, GET_EMPRESA is NULL. Equality with NULL holds for no row, so the same
    // text now returns nothing, where logotipo_none returns one row.
    v.push_back(q("logotipo_no_company", {QStringLiteral("SELECT LOGOTIPO FROM VORNE_FIS.EMPRESA"),
                                          QStringLiteral(" WHERE CODIGO_EMPRESA = VORNE.PKG_VORNE.GET_EMPRESA")},
                  {"LOGOTIPO"}, {}));
    // Adds a code-to-name lookup. The code is bound as text to the parameter named 1, although the
    // column is a number, so '10' has to find warehouse 10. The second line, if there is one,
    // narrows the search. Column names are left unchecked. The lambda holds v by reference, so it
    // is usable only inside this function.
    auto buscar = [&](const char *name, const QString &line1, const QString &line2, const QVariant &valor, Values rows) {
        QStringList text = {line1};
        if (!line2.isEmpty())
            text << line2;
        SqlCase c = q(name, text, {}, std::move(rows));
        c.params = {{param("1"), valor}};
        v.push_back(c);
    };
    buscar("buscar_almoxarifado", QStringLiteral("SELECT Nome FROM VORNE_MAT.Almoxarifado WHERE Codigo_Almoxarifado = :1"), {},
           QStringLiteral("10"), {{QStringLiteral("Almoxarifado Central")}});
    buscar("buscar_almoxarifado_missing", QStringLiteral("SELECT Nome FROM VORNE_MAT.Almoxarifado WHERE Codigo_Almoxarifado = :1"), {},
           QStringLiteral("11"), {});
    // Oracle treats an empty string as NULL, and equality with NULL holds for no row. A blank code
    // must therefore give an empty result, not an error.
    buscar("buscar_null_value", QStringLiteral("SELECT Nome FROM VORNE_MAT.Almoxarifado WHERE Codigo_Almoxarifado = :1"), {},
           QString(), {});
    buscar("buscar_empresa", QStringLiteral("SELECT Razao_Social FROM VORNE_FIS.Empresa WHERE Codigo_empresa = :1"), {},
           QStringLiteral("2"), {{QStringLiteral("Comércio Beta Ltda.")}});
    const QString endereco = QStringLiteral("SELECT e.DESCRICAO FROM VORNE_MAT.ENDERECO_ALMOXARIFADO E WHERE e.ID_ENDERECO_ALMOXARIFADO = :1");
    // DECODE returns its third argument when the first equals the second, otherwise the fourth.
    // With w = 10 the condition becomes CODIGO_ALMOXARIFADO = 10; with w = 0 the column is
    // compared with itself, which lets every warehouse through. Both %1 marks are filled by the
    // one arg() call.
    auto enderecoCond = [](int w) {
        return QStringLiteral("AND ( ATIVO = 1 AND  e.CODIGO_ALMOXARIFADO = DECODE( %1, 0, e.CODIGO_ALMOXARIFADO ,%1 ))").arg(w);
    };
    buscar("buscar_endereco", endereco, enderecoCond(10), QStringLiteral("101"), {{QStringLiteral("Corredor A - Estante 01")}});
    // Address 101 is found under warehouse 10 just above. Under 20 it must not be, which shows
    // that the second line takes effect.
    buscar("buscar_endereco_other_warehouse", endereco, enderecoCond(20), QStringLiteral("101"), {});
    buscar("buscar_endereco_inactive", endereco, enderecoCond(10), QStringLiteral("102"), {});
    buscar("buscar_endereco_any_warehouse", endereco, enderecoCond(0), QStringLiteral("201"), {{QStringLiteral("Rua 1 - Prateleira 1")}});
    buscar("buscar_familia", QStringLiteral("SELECT Nome FROM VORNE_MAT.Familia WHERE Codigo_Familia = :1"), {},
           QStringLiteral("1"), {{QStringLiteral("Fixadores")}});
    buscar("buscar_grupo", QStringLiteral("SELECT Nome FROM VORNE_MAT.Grupo WHERE Codigo_Grupo = :1"),
           QStringLiteral("AND (codigo_familia = 1)"), QStringLiteral("2"), {{QStringLiteral("Porcas")}});
    // Group 2 is Porcas within family 1. If the family line were dropped, this case would return
    // that name instead of nothing.
    buscar("buscar_grupo_other_family", QStringLiteral("SELECT Nome FROM VORNE_MAT.Grupo WHERE Codigo_Grupo = :1"),
           QStringLiteral("AND (codigo_familia = 2)"), QStringLiteral("2"), {});
    buscar("buscar_identificacao", QStringLiteral("SELECT Descricao FROM VORNE_MAT.Identificacao WHERE Codigo_Identificacao = :1"), {},
           QStringLiteral("2"), {{QStringLiteral("Matéria-prima")}});
    buscar("buscar_material", QStringLiteral("SELECT Nome FROM VORNE_MAT.Material WHERE Codigo_Material = :1"),
           QStringLiteral("AND ( CODIGO_FAMILIA = 1 AND CODIGO_GRUPO = 2)"), QStringLiteral("106"),
           {{QStringLiteral("Porca borboleta M6")}});
    buscar("buscar_material_other_group", QStringLiteral("SELECT Nome FROM VORNE_MAT.Material WHERE Codigo_Material = :1"),
           QStringLiteral("AND ( CODIGO_FAMILIA = 1 AND CODIGO_GRUPO = 2)"), QStringLiteral("100"), {});
    // Material 102 belongs to family 2, as lookup_material_family_only shows, so a condition on
    // family 1 alone already rules it out.
    buscar("buscar_material_family_only", QStringLiteral("SELECT Nome FROM VORNE_MAT.Material WHERE Codigo_Material = :1"),
           QStringLiteral("AND ( CODIGO_FAMILIA = 1)"), QStringLiteral("102"), {});
    // ---- Filter form ---------------------------------------------------------------------------
    v.push_back(q("permissao_granted", {QStringLiteral("SELECT VORNE.Permissao_Empresa(1) Permissao from dual ")},
                  {"PERMISSAO"}, {{1}}));
    // A refusal is the number 0, not NULL or a missing row; the company lookup's condition "= 1"
    // depends on such a value.
    v.push_back(q("permissao_denied", {QStringLiteral("SELECT VORNE.Permissao_Empresa(2) Permissao from dual ")},
                  {"PERMISSAO"}, {{0}}));
    // ---- Lookup dialogs ------------------------------------------------------------------------
    // As the dialog opens: no search line yet; only the companies the user has rights to.
    v.push_back(q("lookup_empresa_open", wrap2(kEmpresaLookup), {"Código Empresa", "Razão Social"},
                  {{1, QStringLiteral("Metalúrgica Teste Ltda.")}}));
    v.push_back(q("lookup_empresa_rights_only", wrap2(kEmpresaLookup, QStringLiteral("WHERE Upper(\"Razão Social\") LIKE '%METAL%' ")),
                  {"Código Empresa", "Razão Social"}, {{1, QStringLiteral("Metalúrgica Teste Ltda.")}}));
    // Comércio Beta Ltda. would match %BETA%, so the empty result comes from the rights condition
    // and not from the search.
    v.push_back(q("lookup_empresa_no_rights", wrap2(kEmpresaLookup, QStringLiteral("WHERE Upper(\"Razão Social\") LIKE '%BETA%' ")),
                  {"Código Empresa", "Razão Social"}, {}));
    v.push_back(q("lookup_endereco_all", wrap2(kEnderecoLookup), {"Código", "Descrição"},
                  {{0, QStringLiteral("<Todos>")}, {101, QStringLiteral("Corredor A - Estante 01")}}));
    v.push_back(q("lookup_endereco_any_warehouse", wrap2(kEnderecoLookupAll), {"Código", "Descrição"},
                  {{0, QStringLiteral("<Todos>")}, {101, QStringLiteral("Corredor A - Estante 01")},
                   {201, QStringLiteral("Rua 1 - Prateleira 1")}}));
    // Comparison operators against a text literal: a number column compares as a number (so
    // 101 > '9'), Upper() of it as text (so '101' < '9'), and a literal that is no number is
    // ORA-01722 against the number column.
    auto operatorCase = [&](const char *name, const char *line, Values rows) {
        // Without the warehouse condition the lookup holds the codes 0, 101 and 201, and the
        // expected rows of each operator case are picked from those three. The search line is
        // decoded as UTF-8 because it contains accented column names.
        SqlCase c = q(name, wrap2(kEnderecoLookupAll, QString::fromUtf8(line)), {}, std::move(rows));
        c.unordered = true;
        v.push_back(c);
    };
    const QString rua = QStringLiteral("Rua 1 - Prateleira 1");
    const QString corredor = QStringLiteral("Corredor A - Estante 01");
    operatorCase("operator_greater_number", "WHERE \"Código\" > '9' ", {{101, corredor}, {201, rua}});
    operatorCase("operator_greater_upper_number", "WHERE Upper(\"Código\") > '9' ", {});
    operatorCase("operator_greater_equal", "WHERE \"Código\" >= '201' ", {{201, rua}});
    operatorCase("operator_less", "WHERE \"Código\" < '101' ", {{0, QStringLiteral("<Todos>")}});
    operatorCase("operator_less_equal", "WHERE \"Código\" <= '101' ", {{0, QStringLiteral("<Todos>")}, {101, corredor}});
    operatorCase("operator_not_equal", "WHERE \"Código\" <> '0' ", {{101, corredor}, {201, rua}});
    operatorCase("operator_less_text", "WHERE Upper(\"Descrição\") < 'CORREDOR B' ",
             {{0, QStringLiteral("<Todos>")}, {101, corredor}});
    // LIKE on the number's text: '101' and '201' end in 1, '0' does not.
    operatorCase("operator_finalizado_upper_number", "WHERE Upper(\"Código\") LIKE '%1' ", {{101, corredor}, {201, rua}});
    // The error has to come from open() itself, since the test reads the rows outside its try
    // block.
    v.push_back(with(q("operator_equal_not_a_number", wrap2(kEnderecoLookupAll, QStringLiteral("WHERE \"Código\" = 'ABC' ")), {}, {}),
                     [](SqlCase &c) { c.error = QStringLiteral("ORA-01722"); }));
    v.push_back(q("lookup_endereco_finalizado", wrap2(kEnderecoLookup, QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%01' ")),
                  {"Código", "Descrição"}, {{101, QStringLiteral("Corredor A - Estante 01")}}));
    v.push_back(q("lookup_identificacao_contendo", wrap2(kIdentLookup, QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%PRIMA%' ")),
                  {"Código", "Descrição"}, {{2, QStringLiteral("Matéria-prima")}}));
    // Sorted by code, 101 comes before 106. The next case sorts the same two materials by name and
    // expects them the other way round, borboleta before sextavada, so a sort line that was
    // ignored would fail one of the two.
    v.push_back(q("lookup_material_sorted", wrap2(kMaterialLookup, QStringLiteral("WHERE Upper(\"Material\") LIKE '%PORCA%' "),
                                                  QStringLiteral("ORDER BY \"Código\"")),
                  {"Código", "Material"},
                  {{101, QStringLiteral("Porca sextavada M8 zincada")}, {106, QStringLiteral("Porca borboleta M6")}}));
    v.push_back(q("lookup_material_sorted_by_name", wrap2(kMaterialLookup, QString(), QStringLiteral("ORDER BY \"Material\"")),
                  {"Código", "Material"},
                  {{106, QStringLiteral("Porca borboleta M6")}, {101, QStringLiteral("Porca sextavada M8 zincada")}}));
    v.push_back(q("lookup_material_lower", wrap2(kMaterialLookup, QStringLiteral("WHERE Lower(\"Material\") LIKE '%borboleta%' ")),
                  {"Código", "Material"}, {{106, QStringLiteral("Porca borboleta M6")}}));
    // The literal is text and the column a number, so this equality works only if '106' is
    // converted to a number first.
    v.push_back(q("lookup_material_equals_number_text", wrap2(kMaterialLookup, QStringLiteral("WHERE \"Código\" = '106' ")),
                  {"Código", "Material"}, {{106, QStringLiteral("Porca borboleta M6")}}));
    v.push_back(q("lookup_material_identical_equals", wrap2(kMaterialLookup, QStringLiteral("WHERE \"Material\" = 'Porca borboleta M6' ")),
                  {"Código", "Material"}, {{106, QStringLiteral("Porca borboleta M6")}}));
    // Inside a literal two quotes stand for one, so the pattern looks for d'a. No material of this
    // group contains it; the point is that the statement is read correctly and returns nothing
    // instead of failing.
    v.push_back(q("lookup_material_doubled_quote", wrap2(kMaterialLookup, QStringLiteral("WHERE \"Material\" LIKE '%d''a%' ")),
                  {"Código", "Material"}, {}));
    v.push_back(with(q("lookup_material_any_family", wrap2(kMaterialLookupAll, QStringLiteral("WHERE Upper(\"Material\") LIKE '%LUVA%' ")),
                       {"Código", "Material"},
                       {{102, QStringLiteral("Luva de vaqueta tamanho G")}, {105, QStringLiteral("Luva nitrílica tamanho M")}}),
                     [](SqlCase &c) { c.unordered = true; }));
    // '%%' is what remains of a "contains" search with no text typed, and it matches any name that
    // is not NULL. Only the family condition in the inner statement limits the rows.
    v.push_back(q("lookup_material_family_only",
                  wrap2(kMaterialLookupAll + QStringLiteral(" WHERE CODIGO_FAMILIA = 2"), QStringLiteral("WHERE Upper(\"Material\") LIKE '%%' "),
                        QStringLiteral("ORDER BY \"Código\"")),
                  {"Código", "Material"},
                  {{102, QStringLiteral("Luva de vaqueta tamanho G")}, {105, QStringLiteral("Luva nitrílica tamanho M")}}));
    v.push_back(with(q("lookup_almoxarifado_active", wrap3(kAlmoxLookup, QStringLiteral("WHERE Upper(\"NOME\") LIKE '%%' "),
                                                           {QStringLiteral(" AND ATIVO = 1 ")}),
                       {"Código", "NOME", "ATIVO"},
                       {{10, QStringLiteral("Almoxarifado Central"), 1}, {20, QStringLiteral("Depósito Norte"), 1},
                        {30, QStringLiteral("Almoxarifado Filial"), 1}}),
                     [](SqlCase &c) { c.unordered = true; }));
    // Two warehouses start with DEP once in upper case, 20 and 40; the situation line leaves only
    // the inactive one, 40. SEL is a constant column of the inner statement and has to come
    // through the wrapping like the others.
    v.push_back(q("lookup_almoxarifado_selection_inactive",
                  wrap3(QStringLiteral("SELECT 0 SEL, Codigo_Almoxarifado \"Código\", Nome, ativo FROM VORNE_MAT.ALMOXARIFADO"),
                        QStringLiteral("WHERE Upper(\"NOME\") LIKE 'DEP%' "), {QStringLiteral(" AND ATIVO = 0 ")}),
                  {"SEL", "Código", "NOME", "ATIVO"}, {{0, 40, QStringLiteral("Depósito Desativado"), 0}}));
    // Both situations checked: the situation line is empty.
    v.push_back(with(q("lookup_almoxarifado_both_situations", wrap3(kAlmoxLookup, QStringLiteral("WHERE Upper(\"NOME\") LIKE '%DEP%' "), {QString()}),
                       {"Código", "NOME", "ATIVO"},
                       {{20, QStringLiteral("Depósito Norte"), 1}, {40, QStringLiteral("Depósito Desativado"), 0}}),
                     [](SqlCase &c) { c.unordered = true; }));
    // LIKE is case-sensitive: an upper-case pattern does not find a mixed-case name.
    v.push_back(with(q("lookup_familia_upper_pattern", kFamiliaLookup, {"Descrição", "Código"}, {}),
                     [](SqlCase &c) { c.params = {{param("wordsearch"), QStringLiteral("%FIX%")}}; }));
    v.push_back(with(q("lookup_familia_all", kFamiliaLookup, {"Descrição", "Código"},
                       {{QStringLiteral("Fixadores"), 1}, {QStringLiteral("EPI"), 2}, {QStringLiteral("Embalagens"), 3}}),
                     [](SqlCase &c) {
                         c.params = {{param("wordsearch"), QStringLiteral("%%")}};
                         c.unordered = true;
                     }));
    // The text says :wordsearch and the parameter is set as WordSearch, so the driver must match
    // parameter names without regard to case. The statement is also a single string with line
    // breaks in it, not a list of lines.
    v.push_back(with(q("lookup_familia_title_sort_desc",
                       {QStringLiteral("SELECT Nome \"Descrição\", CODIGO_Familia \"Código\"\n  FROM VORNE_MAT.Familia\n  where "
                                       "nome like :wordsearch order by \"Código\" DESC /* ORDER DESC */")},
                       {"Descrição", "Código"},
                       {{QStringLiteral("Embalagens"), 3}, {QStringLiteral("EPI"), 2}, {QStringLiteral("Fixadores"), 1}}),
                     [](SqlCase &c) { c.params = {{param("WordSearch"), QStringLiteral("%")}}; }));
    // A further condition follows the line with the bound parameter, so the lines must be joined
    // in order and with a separator. 'P%' fits both Parafusos and Porcas as they are stored.
    v.push_back(with(q("lookup_grupo", {QStringLiteral("SELECT Nome \"Descrição\", CODIGO_grupo \"Código\""),
                                        QStringLiteral("  FROM VORNE_MAT.grupo"), QStringLiteral(" WHERE nome like :wordsearch "),
                                        QStringLiteral(" and codigo_familia = 1")},
                       {"Descrição", "Código"}, {{QStringLiteral("Parafusos"), 1}, {QStringLiteral("Porcas"), 2}}),
                     [](SqlCase &c) {
                         c.params = {{param("wordsearch"), QStringLiteral("P%")}};
                         c.unordered = true;
                     }));
    // A title click on a statement whose condition runs over two lines keeps both lines.
    v.push_back(with(q("lookup_grupo_title_sort_asc",
                       {QStringLiteral("SELECT Nome \"Descrição\", CODIGO_grupo \"Código\"\n  FROM VORNE_MAT.grupo\n  where nome like "
                                       ":wordsearch \n and codigo_familia = 1 order by \"Descrição\" ASC /* ORDER ASC */")},
                       {"Descrição", "Código"}, {{QStringLiteral("Parafusos"), 1}, {QStringLiteral("Porcas"), 2}}),
                     [](SqlCase &c) { c.params = {{param("wordsearch"), QStringLiteral("%")}}; }));
    // ---- Error dialog and inconsistency list ---------------------------------------------------
    v.push_back(with(q("mensagem_erro", {QStringLiteral("select vorne.pkg_erro.mensagem_erro(:1) mensagem from dual")},
                       {"MENSAGEM"}, {{QStringLiteral("Tabela ou visão inexistente, ou sem permissão de acesso.")}}),
                     [](SqlCase &c) { c.params = {{param("1"), QStringLiteral("ORA-00942: table or view does not exist")}}; }));
    // The string is empty but not null on the Qt side. On Oracle an empty string is NULL, so the
    // routine must answer NULL and not an empty message.
    v.push_back(with(q("mensagem_erro_empty_text", {QStringLiteral("select vorne.pkg_erro.mensagem_erro(:1) mensagem from dual")},
                       {"MENSAGEM"}, {{N}}),
                     [](SqlCase &c) { c.params = {{param("1"), QString(QLatin1String(""))}}; }));
    v.push_back(exec("grava_inconsistencia_nothing_failed",
                     {QStringLiteral("BEGIN  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;")},
                     QStringLiteral("select count(*) from VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0));
    // One row is put in beforehand, so a count of 0 afterwards proves a deletion and not a table
    // that was empty all along. The block holds a routine call and a DELETE, and both have to run
    // as one statement.
    v.push_back(with(exec("zera_inconsistencia_and_delete",
                          {QStringLiteral("BEGIN  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                                          "VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO;END;")},
                          QStringLiteral("select count(*) from VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0),
                     [](SqlCase &c) {
                         c.sessionSetup = QStringLiteral("INSERT INTO temp.INCONSISTENCIA_CONTABILIZACAO VALUES "
                                                  "(1, '2024-04-15 00:00:00', 5, 'NF', '1', 'x')");
                     }));
    // The rows go in with keys 8, 7, 9 and must come out as 9, 7, 8: the 14th comes before the
    // 15th, and within the 15th NF Entrada sorts before Requisição. DESCRICAO holds 250 of the 300
    // characters while DESCRICAO_ERRO stays whole, and a NULL text stays NULL through substr.
    v.push_back(with(q("inconsistencia_list",
                       {QStringLiteral("select i.*,"), QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                        QStringLiteral("  from vorne_fis.inconsistencia_contabilizacao i"), QStringLiteral("order by i.data,"),
                        QStringLiteral("         i.especie"), QStringLiteral(" ")},
                       {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO", "DESCRICAO"},
                       {{1, QStringLiteral("2024-04-14 00:00:00"), 9, QStringLiteral("Requisição"), QStringLiteral("REQ-1"),
                         QStringLiteral("curta"), QStringLiteral("curta")},
                        {1, QStringLiteral("2024-04-15 00:00:00"), 7, QStringLiteral("NF Entrada"), QStringLiteral("123"),
                         kLongText, kLongText.left(250)},
                        {2, QStringLiteral("2024-04-15 00:00:00"), 8, QStringLiteral("Requisição"), QStringLiteral("REQ-2"), N, N}}),
                     [](SqlCase &c) {
                         c.sessionSetup = QStringLiteral(
                                       "INSERT INTO temp.INCONSISTENCIA_CONTABILIZACAO VALUES (2, '2024-04-15 00:00:00', 8, 'Requisição', 'REQ-2', NULL);"
                                       "INSERT INTO temp.INCONSISTENCIA_CONTABILIZACAO VALUES (1, '2024-04-15 00:00:00', 7, 'NF Entrada', '123', '%1');"
                                       "INSERT INTO temp.INCONSISTENCIA_CONTABILIZACAO VALUES (1, '2024-04-14 00:00:00', 9, 'Requisição', 'REQ-1', 'curta');")
                                       .arg(kLongText);
                     }));
    return v;
}

// One fixture built once; every case runs on a copy of its files.
QString fixtureTemplate()
{
    // Declared before folder, whose initialiser uses it. Both are made on the first call and kept
    // for the rest of the process; the directory is removed when the program ends, so the path
    // stays valid for all the cases.
    static QTemporaryDir dir;
    static const QString folder = [] {
        const QString f = dir.filePath(QStringLiteral("template"));
        createFixture(f);
        return f;
    }();
    return folder;
}

class SqlTexts : public ::testing::TestWithParam<SqlCase> {};

// Runs one case from preparation to result. Its Query objects all name the database Sql_Texts and
// so share one session, which is how a company set by a before statement, or a row written to a
// session table, is still there for the statement under test and for afterQuery.
TEST_P(SqlTexts, HasItsOracleResult)
{
    const SqlCase &c = GetParam();
    erptest::installSqliteProbe();
    DriverFixture fx(QStringLiteral("Sql_Texts"), kAna, kAnaPassword, fixtureTemplate());
    if (!c.setup.isEmpty()) {
        vorne::erp::ErpDatabase direct(fx.folder);
        direct.exec(c.setup);
    }
    if (!c.sessionSetup.isEmpty()) {
        // Past the session's grants (it may only read and delete its session tables); its
        // SET ROLE afterwards checks them again.
        sqlite3 *db = erptest::sqliteOf(QStringLiteral("Sql_Texts"));
        // A null callback switches SQLite's authorizer off for this connection. It stays off until
        // the SET ROLE below, so that step has to come before the case's own statements.
        sqlite3_set_authorizer(db, nullptr, nullptr);
        vorne::db::sqlite::exec(db, c.sessionSetup);
        vorne::db::Query role(QStringLiteral("Sql_Texts"));
        role.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY ") + kRolePassword);
        role.execute();
    }
    // These go through the driver like the statement under test but outside the try block, so an
    // error here fails the case and cannot pass for the expected one.
    for (const QString &b : c.before) {
        vorne::db::Query pre(QStringLiteral("Sql_Texts"));
        pre.setText(b);
        pre.execute();
    }
    vorne::db::Query query(QStringLiteral("Sql_Texts"));
    query.setText(c.text);
    for (const auto &[name, value] : c.params)
        query.setParam(name, value);
    // Only running the statement is covered. An error raised later, while rows are being read,
    // would leave the test as an unexpected exception.
    try {
        if (c.execute)
            query.execute();
        else
            query.open();
        // Reached when nothing was thrown, so a case that expects an error fails here. The check
        // does not end the test, and the result is still compared below.
        EXPECT_TRUE(c.error.isEmpty()) << "expected an error with " << c.error.toStdString();
    } catch (const vorne::db::DatabaseError &e) {
        // For a case that expects success this stops the test and shows the driver's message.
        ASSERT_FALSE(c.error.isEmpty()) << e.what();
        EXPECT_TRUE(e.message().contains(c.error)) << e.what();
        // After the expected error there is no result to read, so the comparisons below are
        // skipped.
        return;
    }
    if (!c.execute) {
        if (!c.columns.isEmpty()) {
            EXPECT_EQ(query.fieldNames(), c.columns);
        }
        // The rows are read through the cursor from first() to eof(), in the order the driver
        // delivers them; that order is part of the claim unless the case is marked unordered.
        Values got;
        for (query.first(); !query.eof(); query.next()) {
            QVariantList row;
            for (int i = 0; i < query.fieldCount(); ++i)
                row << query.field(i).asVariant();
            got << row;
        }
        // Both sides go through the same conversion, so a difference that remains is one of value,
        // order or number of rows, not of Qt type.
        auto gotN = normalRows(got);
        auto wantN = normalRows(c.rows);
        if (c.unordered) {
            std::sort(gotN.begin(), gotN.end());
            std::sort(wantN.begin(), wantN.end());
        }
        EXPECT_EQ(gotN, wantN);
    }
    if (!c.afterQuery.isEmpty()) {
        // A second Query on the same session, run after the statement, so it also sees session
        // tables that another connection would find empty.
        vorne::db::Query after(QStringLiteral("Sql_Texts"));
        after.setText(c.afterQuery);
        after.open();
        EXPECT_EQ(normal(after.field(0).asVariant()), normal(c.afterValue));
    }
}

// The last argument names each test after its case instead of its index, so one case can be picked
// with a filter, and inserting a case does not rename the others.
INSTANTIATE_TEST_SUITE_P(System, SqlTexts, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The same statement as the logotipo cases, here for a company that has a logo. It stands apart
// because only the start of the bytes is checked, the letters BM that open a Windows bitmap, where
// the table would need the whole value.
TEST(SqlTextsSpecial, LogoIsTheCompanysBitmap)
{
    DriverFixture fx(QStringLiteral("Sql_Texts"));
    vorne::db::Query set(QStringLiteral("Sql_Texts"));
    set.setText(kSetEmpresa1);
    set.execute();
    vorne::db::Query q(QStringLiteral("Sql_Texts"));
    q.setText(QStringList{QStringLiteral("SELECT LOGOTIPO FROM VORNE_FIS.EMPRESA"),
                          QStringLiteral(" WHERE CODIGO_EMPRESA = VORNE.PKG_VORNE.GET_EMPRESA")});
    q.open();
    // Ends the test if the row is missing, because the field read next needs a current record.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.field(QStringLiteral("LOGOTIPO")).asBytes().startsWith("BM"));
}

// Kept out of the table because the value changes with each run. An alias in quotes keeps its
// case, so the field must be called Data and not DATA.
TEST(SqlTextsSpecial, ServerTimeKeepsItsQuotedName)
{
    DriverFixture fx(QStringLiteral("Sql_Texts"));
    vorne::db::Query q(QStringLiteral("Sql_Texts"));
    q.setText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    EXPECT_EQ(q.fieldNames(), QStringList{QStringLiteral("Data")});
    const QDateTime server = q.field(QStringLiteral("Data")).asDateTime();
    // The absolute difference allows a minute either way, which leaves room for a slow run but
    // still fails if the time comes back in a zone that is hours away.
    EXPECT_LE(std::abs(server.secsTo(QDateTime::currentDateTime())), 60);
}

// The error dialog's accounting path: an operation fails with CTB_ONLINE, the block records
// the inconsistencies, the list shows them, and the clean-up block empties the table.
TEST(SqlTextsSpecial, AccountingFailurePath)
{
    DriverFixture fx(QStringLiteral("Sql_Texts"));
    {
        // Writes to the files on a connection of its own, which the enclosing block closes before
        // the session runs its first statement. These two rows are what the accounting trips over
        // and what the list shows later.
        vorne::erp::ErpDatabase direct(fx.folder);
        direct.exec(QStringLiteral(
            "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (1, 1, '2024-04-15 00:00:00', 78, 'Requisição', 'REQ-9', 'Centro de custo inativo');"
            "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO VALUES (2, 1, '2024-04-15 00:00:00', 77, 'NF Entrada', '000123', 'Conta contábil não parametrizada');"));
    }
    auto run = [](const QString &sql) {
        vorne::db::Query q(QStringLiteral("Sql_Texts"));
        q.setText(sql);
        q.execute();
    };
    try {
        run(QStringLiteral("BEGIN VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE; END;"));
        // FAIL returns from the test, so the recording below is reached only after the accounting
        // has really failed.
        FAIL() << "the accounting did not fail";
    } catch (const vorne::db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CTB_ONLINE"))) << e.what();
    }
    run(QStringLiteral("BEGIN  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"));
    vorne::db::Query list(QStringLiteral("Sql_Texts"));
    list.setText(QStringList{QStringLiteral("select i.*,"), QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                             QStringLiteral("  from vorne_fis.inconsistencia_contabilizacao i"), QStringLiteral("order by i.data,"),
                             QStringLiteral("         i.especie"), QStringLiteral(" ")});
    list.open();
    // Both failures must be recorded, and the reads below need a current row.
    ASSERT_EQ(list.recordCount(), 2);
    // Both rows carry the same date, and Requisição was inserted first. Finding NF Entrada on the
    // first row therefore shows that the second sort key, especie, is applied.
    EXPECT_EQ(list.field(QStringLiteral("ESPECIE")).asString(), QStringLiteral("NF Entrada"));
    EXPECT_EQ(list.field(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("Conta contábil não parametrizada"));
    list.close();
    run(QStringLiteral("BEGIN  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"));
    // The same Query is opened again without setting its text, so closing must keep the text, and
    // opening must run it afresh instead of showing the two old rows.
    list.open();
    EXPECT_EQ(list.recordCount(), 0);
}

// Oracle's Upper turns é into É, so a search text whose accented letter stayed lower-case
// (the lookup dialogs upper-case only a to z) finds nothing there; the driver must agree.
TEST(SqlTextsSpecial, UpperChangesAccentedLettersAsOnOracle)
{
    // The stored Matéria-prima becomes MATÉRIA-PRIMA, so the pattern with a small é must miss and
    // the one with É must hit. SQLite's built-in upper() changes only a to z and would give
    // MATéRIA-PRIMA, turning both results round.
    DriverFixture fx(QStringLiteral("Sql_Texts"));
    vorne::db::Query q(QStringLiteral("Sql_Texts"));
    q.setText(wrap2(kIdentLookup, QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%MATéRIA%' ")));
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
    q.close();
    q.setText(wrap2(kIdentLookup, QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%MATÉRIA%' ")));
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

// Sets up its Database by hand, since the logon itself is under test. The directory is declared
// before the Database, so it is destroyed after it and the files outlast the object that refers to
// them.
TEST(SqlTextsSpecial, WrongLogonOpensNothing)
{
    QTemporaryDir dir;
    createFixture(dir.filePath(QStringLiteral("erp")));
    vorne::db::Database db(QStringLiteral("Sql_Logon"));
    db.setParamLines({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("erp")),
                      QStringLiteral("USER NAME=ANA"), QStringLiteral("PASSWORD=errada")});
    try {
        db.open();
        FAIL() << "logged on with a wrong password";
    } catch (const vorne::db::DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ORA-01017"))) << e.what();
        // The message may reach a user's screen or a log, so it must not repeat the password that
        // was tried.
        EXPECT_FALSE(e.message().contains(QStringLiteral("errada")));
    }
    // A refused open() must leave the object closed, not half connected.
    EXPECT_FALSE(db.isConnected());
}

} // namespace

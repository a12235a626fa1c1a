// The Oracle dialect rules, each run through the "ORACLE" driver on the fixture database.

#include <QDateTime>

#include "fixture.h"
#include "platform/core/value.h"
#include "platform/data_access/functions.h"
#include "platform/data_access/pg_bridge.h"
#include "platform/data_access/routines.h"
#include "platform/data_access/translator.h"
#include "tests/support/postgres_database.h"

namespace vorne::db::test {
namespace {

struct DialectCase {
    const char *name;
    const char *sql;
    const char *expected; // first column of the first row as text; "<null>" for null
};

class Dialect : public DbFixture, public ::testing::WithParamInterface<DialectCase> {};

// "SELECT first±1±1... R FROM DUAL" with `terms` terms.
QString longSum(const char *first, int terms, QChar sign)
{
    QString sql = QStringLiteral("SELECT ") + QLatin1String(first);
    sql.reserve(terms * 2 + 16);
    for (int i = 1; i < terms; ++i)
        sql += sign + QLatin1Char('1');
    return sql + QStringLiteral(" R FROM DUAL");
}

// The statement of a row: as written, or made for the long ones.
QString caseText(const DialectCase &c)
{
    const std::string name = c.name;
    if (c.sql)
        return QString::fromUtf8(c.sql);
    if (name == "long_sum")
        return longSum("1", 20000, QLatin1Char('+'));
    if (name == "long_difference")
        return longSum("1000", 20000, QLatin1Char('-'));
    return QStringLiteral("SELECT LENGTH('a'") + QStringLiteral(" || 'a'").repeated(2999) + QStringLiteral(") R FROM DUAL");
}

TEST_P(Dialect, GivesOraclesResult)
{
    const QString sql = caseText(GetParam());
    EXPECT_EQ(scalar(sql).toStdString(), GetParam().expected)
        << SqlTranslator::translate(sql).steps.at(0).sql.left(2000).toStdString();
}

const DialectCase kCases[] = {
    // DECODE compares with NULL matching NULL, unlike "=".
    {"decode_null_matches_null", "SELECT DECODE(NULL, NULL, 'igual', 'diferente') R FROM DUAL", "igual"},
    {"decode_picks_pair", "SELECT DECODE(2, 1, 'um', 2, 'dois', 'outro') R FROM DUAL", "dois"},
    {"decode_default", "SELECT DECODE(3, 1, 'um', 2, 'dois', 'outro') R FROM DUAL", "outro"},
    {"decode_without_default_is_null", "SELECT DECODE(3, 1, 'um') R FROM DUAL", "<null>"},
    {"decode_value_not_null_vs_null", "SELECT DECODE(1, NULL, 'nulo', 'valor') R FROM DUAL", "valor"},
    // || takes NULL as empty; all-empty is NULL ('' is NULL).
    {"concat_with_null", "SELECT 'a' || NULL || 'b' R FROM DUAL", "ab"},
    {"concat_only_nulls_is_null", "SELECT NULL || '' R FROM DUAL", "<null>"},
    {"concat_number_and_text", "SELECT TO_CHAR(ALMOXARIFADO.CODIGO_ALMOXARIFADO || ' - ' || ALMOXARIFADO.NOME) R "
                               "FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = 10", "10 - Central"},
    {"concat_of_call_results", "SELECT UPPER('a') || SUBSTR('xbc', 2) R FROM DUAL", "Abc"},
    {"empty_literal_is_null", "SELECT NVL('', 'vazio') R FROM DUAL", "vazio"},
    {"empty_literal_never_equal", "SELECT COUNT(*) R FROM DUAL WHERE '' = ''", "0"},
    // LIKE matches case as Oracle does.
    {"like_is_case_sensitive", "SELECT COUNT(*) R FROM VORNE_MAT.MATERIAL WHERE NOME LIKE 'Parafuso%'", "2"},
    {"like_lower_pattern", "SELECT COUNT(*) R FROM VORNE_MAT.MATERIAL WHERE NOME LIKE 'parafuso%'", "1"},
    {"like_literal_asterisk", "SELECT COUNT(*) R FROM VORNE.VORNE_SESSION WHERE NAME LIKE '*BDE*%'", "2"},
    // Division of whole numbers is never integer division.
    {"division_of_integers", "SELECT 7 / 2 R FROM DUAL", "3.5"},
    {"division_chain_left_to_right", "SELECT 10 / 4 * 2 R FROM DUAL", "5"},
    {"division_of_columns", "SELECT ESTOQUE_MINIMO / ESTOQUE_MAXIMO R FROM VORNE_MAT.ESTOQUE "
                            "WHERE CODIGO_MATERIAL = 1 AND CODIGO_ALMOXARIFADO = 10", "0.1"},
    {"division_by_parenthesised_sum", "SELECT 12 / (1 + 2) * 2 R FROM DUAL", "8"},
    {"division_by_negative_call", "SELECT 9 / -ROUND(2.9) / 2 R FROM DUAL", "-1.5"},
    {"subtraction_not_a_comment", "SELECT 5 - -2 R FROM DUAL", "7"},
    {"nvl", "SELECT NVL(NULL, 7) R FROM DUAL", "7"},
    {"nvl2", "SELECT NVL2(1, 'tem', 'nao') R FROM DUAL", "tem"},
    {"round", "SELECT ROUND(2.34567, 3) R FROM DUAL", "2.346"},
    {"substr_from_zero", "SELECT SUBSTR('abcdef', 0, 2) R FROM DUAL", "ab"},
    {"substr_from_end", "SELECT SUBSTR('abcdef', -2) R FROM DUAL", "ef"},
    {"upper", "SELECT UPPER('parafuso') R FROM DUAL", "PARAFUSO"},
    // accented letters change case too, as on Oracle
    {"upper_accented", "SELECT UPPER('matéria-prima') R FROM DUAL", "MATÉRIA-PRIMA"},
    {"lower_accented", "SELECT LOWER('AÇÃO') R FROM DUAL", "ação"},
    {"to_char_number_mask", "SELECT TO_CHAR(1234.5, 'FM9G990D00') R FROM DUAL", "1,234.50"},
    {"to_char_date_mask", "SELECT TO_CHAR(CRIADA, 'DD/MM/YYYY') R FROM VORNE_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1",
        "15/03/2020"},
    {"trunc_date", "SELECT TRUNC(TO_DATE('2024-05-06 13:14:15', 'YYYY-MM-DD HH24:MI:SS')) R FROM DUAL",
        "2024-05-06 00:00:00"},
    {"add_months_last_day", "SELECT ADD_MONTHS(TO_DATE('31/03/2024', 'DD/MM/YYYY'), -1) R FROM DUAL", "2024-02-29 00:00:00"},
    {"mod", "SELECT MOD(-7, 3) R FROM DUAL", "-1"},
    // date arithmetic counts days, never reads the date as a number
    {"date_minus_days", "SELECT TO_DATE('01/03/2024', 'DD/MM/YYYY') - 1 R FROM DUAL", "2024-02-29 00:00:00"},
    {"date_plus_fraction", "SELECT TRUNC(TO_DATE('2024-03-01', 'YYYY-MM-DD')) + 0.5 + 1 R FROM DUAL", "2024-03-02 12:00:00"},
    {"days_between", "SELECT TO_DATE('2024-03-01', 'YYYY-MM-DD') - TO_DATE('2024-02-01', 'YYYY-MM-DD') R FROM DUAL", "29"},
    {"trunc_number_minus", "SELECT TRUNC(2.7) - 1 R FROM DUAL", "1"},
    {"trunc_number_in_longer_expression", "SELECT 2 * TRUNC(2.7) + 1 R FROM DUAL", "5"},
    {"date_column_plus_days", "SELECT CRIADA + 30 R FROM VORNE_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1", "2020-04-14 00:00:00"},
    {"date_column_compared_with_days", "SELECT COUNT(*) FROM VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL "
                                       "WHERE DATA - 31 >= TO_DATE('2024-01-01', 'YYYY-MM-DD')", "3"}, // 1 Feb twice, 1 Mar
    {"arithmetic_left_to_right", "SELECT 10 - 4 - 3 + 2 * 3 - -1 R FROM DUAL", "10"},
    {"arithmetic_with_null", "SELECT 5 + NULL R FROM DUAL", "<null>"},
    {"greatest", "SELECT GREATEST(3, 9, 4) R FROM DUAL", "9"},
    // GREATEST and LEAST take the first argument's type: a number reads the rest as numbers,
    // a text compares the rest as texts ('9' > '10').
    {"greatest_number_first", "SELECT GREATEST(10, '9') R FROM DUAL", "10"},
    {"greatest_text_first", "SELECT GREATEST('10', 9) R FROM DUAL", "9"},
    {"least_number_first", "SELECT LEAST(10, '9', 11) R FROM DUAL", "9"},
    {"least_text_first", "SELECT LEAST('5', 10) R FROM DUAL", "10"},
    {"greatest_with_null", "SELECT GREATEST(1, NULL, 3) R FROM DUAL", "<null>"},
    {"greatest_column_first", "SELECT GREATEST(CODIGO_ALMOXARIFADO, '9.5') R FROM VORNE_MAT.ALMOXARIFADO "
                              "WHERE CODIGO_ALMOXARIFADO = 10", "10"},
    {"greatest_decimal_text", "SELECT GREATEST(1, '1.5') R FROM DUAL", "1.5"},
    {"least_texts_binary", "SELECT LEAST('a', 'B', 'c') R FROM DUAL", "B"},
    {"least_text_column_first", "SELECT LEAST(NOME, 10) R FROM VORNE_MAT.MATERIAL WHERE CODIGO_MATERIAL = 3", "10"},
    // IN is a chain of "=": each text literal of the list compares as a number with a number.
    {"in_text_in_number_list", "SELECT COUNT(*) R FROM DUAL WHERE '1' IN (1, 2)", "1"},
    {"in_number_in_text_list", "SELECT COUNT(*) R FROM DUAL WHERE 2 IN ('1', '2.0')", "1"},
    {"in_column_with_texts", "SELECT COUNT(*) R FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO IN ('10', 30)", "1"},
    {"not_in_column_with_texts", "SELECT COUNT(*) R FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO NOT IN ('10')", "1"},
    // a computed number converts the texts it is compared with as a number literal does
    {"in_sum_in_text_list", "SELECT COUNT(*) R FROM DUAL WHERE 1 + 1 IN ('3', ' 2 ')", "1"},
    {"in_parenthesised_sum_in_text_list", "SELECT COUNT(*) R FROM DUAL WHERE (1 + 1) IN ('3', '2.0')", "1"},
    {"in_call_in_text_list", "SELECT COUNT(*) R FROM DUAL WHERE ABS(-2) IN ('3', '2')", "1"},
    {"sum_equals_text", "SELECT COUNT(*) R FROM DUAL WHERE 1 + 1 = '2'", "1"},
    {"text_equals_call", "SELECT COUNT(*) R FROM DUAL WHERE '10' > LENGTH('abc')", "1"},
    {"sum_equals_decimal_text", "SELECT COUNT(*) R FROM DUAL WHERE 1 + 1 = '2.0'", "1"},
    {"in_texts_stay_texts", "SELECT COUNT(*) R FROM VORNE_MAT.MATERIAL WHERE XYZ IN ('X', 'Z')", "2"},
    // POWER gives a number, also from numeric texts.
    {"power", "SELECT POWER(2, 10) R FROM DUAL", "1024"},
    {"power_of_text", "SELECT POWER('2', 3) R FROM DUAL", "8"},
    {"power_fraction", "SELECT POWER(4, 0.5) R FROM DUAL", "2"},
    {"power_both_texts", "SELECT POWER('9', '0.5') R FROM DUAL", "3"},
    {"power_negative_whole_exponent", "SELECT POWER(-2, 3) R FROM DUAL", "-8"},
    // A quoted name keeps its case: upper case names the column, another case only an alias
    // written so.
    {"quoted_upper_name", "SELECT \"DUMMY\" FROM DUAL", "X"},
    {"quoted_alias_same_case", "SELECT \"Valor\" FROM (SELECT 7 \"Valor\" FROM DUAL)", "7"},
    {"user", "SELECT USER U FROM DUAL", "ANA"},
    {"dual_dummy", "SELECT DUMMY FROM DUAL", "X"},
    {"minus", "SELECT COUNT(*) FROM (SELECT CODIGO_MATERIAL FROM VORNE_MAT.MATERIAL MINUS "
              "SELECT CODIGO_MATERIAL FROM VORNE_MAT.ESTOQUE WHERE CODIGO_ALMOXARIFADO = 10)", "1"},
    // Routines: dotted names without case, calls without parentheses.
    {"routine_call", "SELECT teste.soma(2, 3) R FROM DUAL", "5"},
    {"routine_without_parentheses", "SELECT TESTE.PKG.AGORA R FROM DUAL", "2024-01-02 03:04:05"},
    {"routine_mixed_case_without_parentheses", "select Teste.Pkg.Agora from dual", "2024-01-02 03:04:05"},
    {"routine_gets_sysdate_as_text", "SELECT TESTE.ESTOQUE(1, 10, SYSDATE) R FROM DUAL", "20"},
    {"between_and", "SELECT COUNT(*) FROM VORNE_MAT.MATERIAL WHERE CODIGO_MATERIAL BETWEEN 2 AND 3", "2"},
    {"quoted_texts_untouched", "SELECT 'it''s -- not /* a comment */' R FROM DUAL", "it's -- not /* a comment */"},
    // BETWEEN's AND inside a CASE is no condition boundary: the plain filter stays in WHERE
    // and keeps materials 1 and 2 only; only the (+) conditions go to the join.
    {"outer_join_between_inside_case", "SELECT COUNT(*) FROM VORNE_MAT.MATERIAL M, VORNE_MAT.ESTOQUE E "
                                       "WHERE M.CODIGO_MATERIAL = E.CODIGO_MATERIAL(+) "
                                       "AND CASE WHEN M.CODIGO_MATERIAL BETWEEN 1 AND 2 THEN 1 ELSE 0 END = 1 "
                                       "AND E.CODIGO_ALMOXARIFADO(+) = 10", "2"},
    // A number added to or taken from a date counts days whatever the expression: 1/24 is an
    // hour, 2*7 two weeks; a CASE giving a date is a date; number + date is a date too.
    {"date_minus_quotient", "SELECT TO_DATE('2024-03-01 10:00:00', 'YYYY-MM-DD HH24:MI:SS') - 1/24 R FROM DUAL",
        "2024-03-01 09:00:00"},
    {"sysdate_minus_hour", "SELECT ROUND((SYSDATE - (SYSDATE - 1/24)) * 24, 6) R FROM DUAL", "1"},
    {"date_plus_product", "SELECT TO_DATE('2024-03-01', 'YYYY-MM-DD') + 2*7 R FROM DUAL", "2024-03-15 00:00:00"},
    {"trunc_date_minus_product", "SELECT TRUNC(TO_DATE('2024-03-29 18:00:00', 'YYYY-MM-DD HH24:MI:SS')) - 7*4 R FROM DUAL",
        "2024-03-01 00:00:00"},
    {"case_date_plus_days", "SELECT CASE WHEN 1 = 1 THEN TO_DATE('2024-02-28', 'YYYY-MM-DD') END + 1 R FROM DUAL",
        "2024-02-29 00:00:00"},
    {"number_plus_date", "SELECT 1 + TO_DATE('2024-02-28', 'YYYY-MM-DD') R FROM DUAL", "2024-02-29 00:00:00"},
    {"product_of_sums", "SELECT (1 + 2) * (10 - 4) / 3 - 1 R FROM DUAL", "5"},
    // 20,000 terms: calls of at most 60 terms, shallow enough for SQLite's parser.
    {"long_sum", nullptr, "20000"},
    {"long_difference", nullptr, "-18999"}, // 1000 - 1 - 1 ...: parts subtracted whole keep the sum
    {"long_concatenation", nullptr, "3000"}, // 3,000 operands: "||" in parts SQLite can call
    // REPLACE: '' is NULL, and a NULL or missing replacement removes what is searched.
    {"replace_with_empty", "SELECT REPLACE('1.234.567', '.', '') R FROM DUAL", "1234567"},
    {"replace_two_arguments", "SELECT REPLACE('a-b-c', '-') R FROM DUAL", "abc"},
    {"replace_null_search", "SELECT REPLACE('abc', NULL, 'x') R FROM DUAL", "abc"},
    // ROUND to negative places rounds to tens, hundreds; halves away from zero on the decimal value.
    {"round_hundreds", "SELECT ROUND(1250, -2) R FROM DUAL", "1300"},
    {"round_hundreds_down", "SELECT ROUND(1249.9, -2) R FROM DUAL", "1200"},
    {"round_decimal_half", "SELECT ROUND(2.675, 2) R FROM DUAL", "2.68"},
    {"round_negative_half", "SELECT ROUND(-2.5) R FROM DUAL", "-3"},
    {"trunc_hundreds", "SELECT TRUNC(1299, -2) R FROM DUAL", "1200"},
    // INSTR with a negative position searches backwards from there, occurrences counted backwards.
    {"instr_backwards_occurrence", "SELECT INSTR('a.b.c.d', '.', -1, 2) R FROM DUAL", "4"},
    {"instr_backwards_not_found", "SELECT INSTR('abab', 'a', -1, 3) R FROM DUAL", "0"},
    {"instr_backwards_before_start", "SELECT INSTR('abc', 'a', -10) R FROM DUAL", "0"},
    {"instr_forward_occurrence", "SELECT INSTR('abcabc', 'bc', 1, 2) R FROM DUAL", "5"},
    // ROUND/TRUNC of a date: year rounds up from 1 July, month from the 16th, day from noon.
    {"round_date_month", "SELECT ROUND(TO_DATE('2024-03-16', 'YYYY-MM-DD'), 'MM') R FROM DUAL", "2024-04-01 00:00:00"},
    {"round_date_year", "SELECT ROUND(TO_DATE('2024-07-01', 'YYYY-MM-DD'), 'YYYY') R FROM DUAL", "2025-01-01 00:00:00"},
    {"round_date_day", "SELECT ROUND(TO_DATE('2024-03-01 12:00:00', 'YYYY-MM-DD HH24:MI:SS')) R FROM DUAL",
        "2024-03-02 00:00:00"},
    {"trunc_date_quarter", "SELECT TRUNC(TO_DATE('2024-05-20', 'YYYY-MM-DD'), 'Q') R FROM DUAL", "2024-04-01 00:00:00"},
    {"trunc_date_iso_week", "SELECT TRUNC(TO_DATE('2024-03-07', 'YYYY-MM-DD'), 'IW') R FROM DUAL", "2024-03-04 00:00:00"},
    {"trunc_date_hour", "SELECT TRUNC(TO_DATE('2024-03-07 10:45:12', 'YYYY-MM-DD HH24:MI:SS'), 'HH24') R FROM DUAL",
        "2024-03-07 10:00:00"},
    // A text compared with a number becomes a number; DECODE converts to its first search's type.
    {"number_equals_text", "SELECT COUNT(*) R FROM DUAL WHERE 1 = '1'", "1"},
    {"text_equals_number", "SELECT COUNT(*) R FROM DUAL WHERE '1.0' = 1", "1"},
    {"derived_column_equals_text", "SELECT COUNT(*) R FROM (SELECT 1 N FROM DUAL) WHERE N = '1'", "1"},
    {"decode_text_search", "SELECT DECODE(1, '1', 'a', 'b') R FROM DUAL", "a"},
    {"decode_number_search", "SELECT DECODE('1', 1, 'a', 'b') R FROM DUAL", "a"},
    {"decode_number_search_decimal_text", "SELECT DECODE('1.0', 1, 'a', 'b') R FROM DUAL", "a"},
    // NULL sorts above every value: last ascending, first descending; written NULLS kept.
    {"order_nulls_last_ascending", "SELECT XYZ FROM VORNE_MAT.MATERIAL ORDER BY XYZ", "X"},
    {"order_nulls_first_descending", "SELECT XYZ FROM VORNE_MAT.MATERIAL ORDER BY XYZ DESC", "<null>"},
    {"order_nulls_first_written", "SELECT XYZ FROM VORNE_MAT.MATERIAL ORDER BY XYZ ASC NULLS FIRST", "<null>"},
    {"order_nulls_last_written", "SELECT XYZ FROM VORNE_MAT.MATERIAL ORDER BY XYZ DESC NULLS LAST", "Y"},
    {"order_nulls_compound", "SELECT NULL FROM DUAL UNION ALL SELECT XYZ FROM VORNE_MAT.MATERIAL ORDER BY 1", "X"},
    // Texts sort as a Brazilian session does: letters first, then accents, then case (lower
    // first); by code point "Zinco" < "arroz" < "Álcool" and "Acre" < "ação".
    {"order_accent_after_letters", "SELECT N FROM (SELECT 'Zinco' N FROM DUAL UNION ALL SELECT 'Álcool' FROM DUAL "
                                   "UNION ALL SELECT 'arroz' FROM DUAL) ORDER BY N", "Álcool"},
    {"order_accent_descending", "SELECT N FROM (SELECT 'Zinco' N FROM DUAL UNION ALL SELECT 'Álcool' FROM DUAL "
                                "UNION ALL SELECT 'arroz' FROM DUAL) ORDER BY N DESC", "Zinco"},
    {"order_accent_second", "SELECT N FROM (SELECT 'Acre' N FROM DUAL UNION ALL SELECT 'ação' FROM DUAL) ORDER BY N",
     "ação"},
    {"order_case_last", "SELECT N FROM (SELECT 'Arroz' N FROM DUAL UNION ALL SELECT 'arroz' FROM DUAL) ORDER BY N",
     "arroz"},
    {"order_compound_position", "SELECT 'Zinco' FROM DUAL UNION ALL SELECT 'Álcool' FROM DUAL ORDER BY 1", "Álcool"},
    {"order_table_column_desc", "SELECT NOME FROM VORNE_MAT.MATERIAL ORDER BY NOME DESC", "Parafuso sextavado"},
    // a lookup sorts its statement from outside by the quoted column name
    {"order_lookup_quoted_name", "SELECT * FROM (SELECT 'Zinco' NOME FROM DUAL UNION ALL SELECT '\xC3\x81lcool' "
                                 "FROM DUAL) ORDER BY \"NOME\"", "\xC3\x81lcool"},
    {"order_lookup_table_column", "SELECT * FROM (SELECT NOME FROM VORNE_MAT.MATERIAL) ORDER BY \"NOME\" DESC",
     "Parafuso sextavado"},
    // Texts the linguistic sort holds equal go by code point, so the order is total and the
    // same on both backends: "á" written as "a" and a combining accent before the composed
    // one, a text with an ignorable soft hyphen after the one without.
    {"order_tie_by_code_point", "SELECT N FROM (SELECT 'S\xC3\xA1o' N FROM DUAL UNION ALL "
                                "SELECT 'Sa\xCC\x81o' FROM DUAL) ORDER BY N", "Sa\xCC\x81o"},
    {"order_tie_by_code_point_desc", "SELECT N FROM (SELECT 'Sa\xCC\x81o' N FROM DUAL UNION ALL "
                                     "SELECT 'S\xC3\xA1o' FROM DUAL) ORDER BY N DESC", "S\xC3\xA1o"},
    {"order_tie_ignorable", "SELECT N FROM (SELECT 'a\xC2\xAD" "b' N FROM DUAL UNION ALL SELECT 'ab' FROM DUAL) "
                            "ORDER BY N", "ab"},
    // numbers keep their order whatever the key
    {"order_numbers_of_unknown_name", "SELECT N FROM (SELECT 10 N FROM DUAL UNION ALL SELECT 9 FROM DUAL) ORDER BY N", "9"},
    // comparisons stay by code point (NLS_COMP=BINARY)
    {"comparison_stays_binary", "SELECT COUNT(*) R FROM DUAL WHERE 'Álcool' > 'Zinco' AND 'a' > 'B'", "1"},
    // Lengths up to Oracle's 4,000 in SQL work; positions beyond any text give NULL, not overflow.
    {"lpad_at_limit", "SELECT LENGTH(LPAD('x', 4000, 'ab')) R FROM DUAL", "4000"},
    {"substr_huge_start", "SELECT SUBSTR('abc', 1e300) R FROM DUAL", "<null>"},
    {"substr_huge_negative_start", "SELECT SUBSTR('abc', -1e300) R FROM DUAL", "<null>"},
    {"substr_huge_length", "SELECT SUBSTR('abc', 2, 1e300) R FROM DUAL", "bc"},
    // ROWNUM numbers the rows as the filter lets them through: a condition on it keeps the
    // first ones, also of a sorted derived table; the second row is never the first.
    {"rownum_first_rows", "SELECT COUNT(*) FROM (SELECT NOME FROM VORNE_MAT.MATERIAL "
                          "WHERE CODIGO_FAMILIA = 1 AND ROWNUM <= 2 AND XYZ IS NOT NULL)", "2"},
    {"rownum_less_than", "SELECT COUNT(*) FROM (SELECT NOME FROM VORNE_MAT.MATERIAL WHERE 3 > ROWNUM)", "2"},
    {"rownum_of_sorted_rows", "SELECT NOME FROM (SELECT NOME FROM VORNE_MAT.MATERIAL ORDER BY NOME DESC) "
                              "WHERE ROWNUM = 1", "Parafuso sextavado"},
    {"rownum_two_is_never_first", "SELECT COUNT(*) FROM (SELECT NOME FROM VORNE_MAT.MATERIAL WHERE ROWNUM = 2)", "0"},
};

INSTANTIATE_TEST_SUITE_P(Rules, Dialect, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<DialectCase> &i) { return std::string(i.param.name); });


// Statements that fail on Oracle fail alike on both backends, with the error that names why.
struct NamedFailure {
    const char *sql;
    const char *named; // a part of the message
};

const NamedFailure kFailures[] = {
    // A text that is no number compared with a number, also through DECODE's conversion.
    {"SELECT COUNT(*) FROM DUAL WHERE 1 = 'abc'", "ORA-01722"},
    {"SELECT DECODE('x', 1, 'a', 'b') FROM DUAL", "ORA-01722"},
    // GREATEST/LEAST, IN and POWER convert as Oracle does, or fail as it does.
    {"SELECT GREATEST(2, 'abc') FROM DUAL", "ORA-01722"},
    {"SELECT LEAST(2, 1, 'x') FROM DUAL", "ORA-01722"},
    {"SELECT COUNT(*) FROM DUAL WHERE 1 IN (2, 'abc')", "ORA-01722"},
    {"SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO IN (10, 'dez')", "ORA-01722"},
    {"SELECT COUNT(*) FROM DUAL WHERE 1 + 1 IN (3, 'abc')", "ORA-01722"},
    {"SELECT COUNT(*) FROM DUAL WHERE ABS(2) = 'abc'", "ORA-01722"},
    {"SELECT POWER('x', 2) FROM DUAL", "ORA-01722"},
    {"SELECT POWER(10, 400) FROM DUAL", "ORA-01426"},
    {"SELECT POWER(-8, 0.5) FROM DUAL", "ORA-01428"},
    {"SELECT 1 / 0 FROM DUAL", "ORA-01476: divisor is equal to zero"},
    {"SELECT VORNE.NAO_EXISTE(1) FROM DUAL", "ORA-00904: VORNE.NAO_EXISTE: invalid identifier"},
    // A quoted name in another case than the column's, or than the alias's.
    {"SELECT \"dummy\" FROM DUAL", "ORA-00904: \"dummy\""},
    {"SELECT \"Valor\" FROM (SELECT 7 \"VALOR\" FROM DUAL)", "ORA-00904: \"Valor\""},
    // Text after a ";" is an error, never dropped.
    {"SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", "ORA-00933"},
    {"COMMIT; DELETE VORNE.LOG", "ORA-00933"},
    {"SELECT COUNT(*) FROM VORNE_MAT.MATERIAL WHERE ROWNUM < 2", "ROWNUM"},
    {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "IF"},
    {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D "
     "WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO OR 1 = 1", "top-level OR"},
};

// ---- The same rows on PostgreSQL ---------------------------------------------------------------
// Each row printed for PostgreSQL and run on a database of its own that holds the tables and
// routines the rows use, named as erp/ names them on the server (lower case; a packaged
// routine PKG.NAME as pkg__name). The session's search_path is the connection's.

const char kServerFixture[] = R"(
    CREATE SCHEMA vorne; CREATE SCHEMA vorne_mat; CREATE SCHEMA vorne_fis; CREATE SCHEMA teste;
    CREATE TABLE vorne.vorne_session (name varchar(100), c_value varchar(100), n_value numeric);
    INSERT INTO vorne.vorne_session VALUES ('*BDE*LANGUAGE', '2', 1), ('*BDE*USER NAME', 'ANA', 2),
                                           ('X*BDE*OUTRO', 'fica', 3);
    CREATE TABLE vorne_fis.empresa (codigo_empresa numeric, razao_social varchar(100), logotipo bytea,
                                    criada timestamp(0));
    INSERT INTO vorne_fis.empresa VALUES (1, 'Vorne Industria', NULL, '2020-03-15 00:00:00'), (2, 'Filial Sul', NULL, NULL);
    CREATE TABLE vorne_mat.material (codigo_material numeric, nome varchar(100), codigo_familia numeric,
                                     codigo_grupo numeric, xyz varchar(1), codigo_identificacao numeric,
                                     codigo_unidade_medida varchar(10));
    CREATE TABLE vorne_mat.almoxarifado (codigo_empresa numeric, codigo_almoxarifado numeric, nome varchar(100));
    CREATE TABLE vorne_mat.estoque (codigo_material numeric, codigo_almoxarifado numeric,
                                    id_endereco_almoxarifado numeric, estoque_minimo numeric, estoque_maximo numeric);
    CREATE TABLE vorne_mat.historico_bloqueio_material (codigo_material numeric, data timestamp(0), tipo varchar(1));
    INSERT INTO vorne_mat.material VALUES (1, 'Parafuso sextavado', 1, 11, 'X', 5, 'UN'),
                                          (2, 'Parafuso allen', 1, 11, 'Y', 5, 'UN'),
                                          (3, 'Cabo flexivel', 2, 21, 'X', 6, 'M'),
                                          (4, 'parafuso sem classe', 1, 11, NULL, 5, 'UN');
    INSERT INTO vorne_mat.almoxarifado VALUES (1, 10, 'Central'), (1, 20, 'Obra');
    INSERT INTO vorne_mat.estoque VALUES (1, 10, 100, 5, 50), (2, 10, NULL, 30, 40), (3, 20, 200, 0, 100),
                                         (4, 10, NULL, 1, 2), (1, 20, NULL, 11, 20);
    INSERT INTO vorne_mat.historico_bloqueio_material VALUES (2, '2024-01-01', 'B'), (2, '2024-02-01', 'B'),
        (2, '2024-02-01', 'D'), (3, '2024-01-01', 'D'), (3, '2024-03-01', 'B');
    CREATE FUNCTION teste.soma(a numeric, b numeric) RETURNS numeric LANGUAGE sql AS 'SELECT a + b';
    CREATE FUNCTION teste.pkg__agora() RETURNS timestamp(0) LANGUAGE sql
        AS $$SELECT timestamp '2024-01-02 03:04:05'$$;
    CREATE FUNCTION teste.estoque(material numeric, almoxarifado numeric, momento timestamp(0)) RETURNS numeric
        LANGUAGE sql AS 'SELECT material * 10 + almoxarifado';
    CREATE TABLE vorne_mat.endereco_almoxarifado (id_endereco_almoxarifado numeric, descricao varchar(100));
    INSERT INTO vorne_mat.endereco_almoxarifado VALUES (100, 'Rua A'), (200, 'Rua B');
    CREATE TABLE vorne.log (texto varchar(100));
    INSERT INTO vorne.log VALUES ('velho');
    CREATE PROCEDURE teste.pkg__set_empresa(empresa numeric) LANGUAGE sql
        AS $$SELECT set_config('vorne.empresa', empresa::text, false)$$;
    CREATE FUNCTION teste.pkg__get_empresa() RETURNS numeric LANGUAGE sql
        AS $$SELECT current_setting('vorne.empresa', true)::numeric$$;
    CREATE PROCEDURE teste.registra(texto text) LANGUAGE sql AS $$INSERT INTO vorne.log VALUES (texto)$$;
    CREATE SEQUENCE vorne.seq_teste;
)";

class PostgresDialect : public ::testing::Test {
public:
    static void TearDownTestSuite()
    {
        s_connection.reset();
        s_database.reset();
    }

protected:
    void SetUp() override
    {
        VORNE_NEED_POSTGRES();
        if (s_connection)
            return;
        ensureSettings();
        loadRoutineModule(); // the routine names of the rows (TESTE.PKG.AGORA without parentheses)
        s_database = std::make_unique<vorne::test::PostgresDatabase>();
        s_connection = s_database->admin();
        s_connection->execScript(QString::fromUtf8(kServerFixture));
        s_connection->execScript(QStringLiteral("SET search_path = \"$user\", public, oracle"));
        // what a connection to a server tells the translator about its columns
        const pg::Result columns = s_connection->exec(QStringLiteral(
            "SELECT column_name, data_type FROM information_schema.columns "
            "WHERE table_schema IN ('vorne', 'vorne_mat', 'vorne_fis')"));
        QList<QPair<QString, QString>> declared;
        for (int r = 0; r < columns.rows(); ++r)
            declared.append({columns.value(r, 0).toString(), columns.value(r, 1).toString()});
        SqlTranslator::learnColumnTypes(declared);
    }

    // Runs every step of the statement's PostgreSQL text with its parameters (by name) and
    // returns the last step's rows.
    static pg::Result run(const QString &oracleSql, const QVariantMap &params = {})
    {
        const TranslatedStatement t = SqlTranslator::translate(oracleSql, SqlTarget::PostgreSQL);
        pg::Result r;
        for (const TranslatedStep &step : t.steps) {
            QVariantList values;
            for (int index : step.paramIndexes)
                values.append(params.value(t.paramNames.at(index)));
            r = s_connection->exec(step.sql, values);
        }
        return r;
    }
    // First column of the first row of a statement, as text; "<null>" for null.
    static QString scalar(const QString &oracleSql, const QVariantMap &params = {})
    {
        const pg::Result r = run(oracleSql, params);
        if (r.rows() == 0)
            return QStringLiteral("<no row>");
        return r.isNull(0, 0) ? QStringLiteral("<null>") : databaseText(r.value(0, 0));
    }
    // The message of the DatabaseError that running the statement raises ("" when none).
    static QString errorOf(const QString &oracleSql, const QVariantMap &params = {})
    {
        try {
            run(oracleSql, params);
        } catch (const DatabaseError &e) {
            return e.message();
        }
        return QString();
    }

    static inline std::unique_ptr<vorne::test::PostgresDatabase> s_database;
    static inline std::unique_ptr<pg::Connection> s_connection;
};

class DialectOnPostgres : public PostgresDialect, public ::testing::WithParamInterface<DialectCase> {};

TEST_P(DialectOnPostgres, GivesOraclesResult)
{
    const DialectCase &c = GetParam();
    std::string expected = c.expected;
    if (std::string(c.name) == "user") // the session's own account, as USER gives it on Oracle
        expected = qEnvironmentVariable("PGUSER").toUpper().toStdString();
    const QString sql = caseText(c);
    try {
        EXPECT_EQ(scalar(sql).toStdString(), expected)
            << SqlTranslator::translate(sql, SqlTarget::PostgreSQL).steps.at(0).sql.left(2000).toStdString();
    } catch (const DatabaseError &e) {
        ADD_FAILURE() << e.message().toStdString() << "\n"
                      << SqlTranslator::translate(sql, SqlTarget::PostgreSQL).steps.at(0).sql.left(2000).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DialectOnPostgres, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<DialectCase> &i) { return std::string(i.param.name); });

// Five stock records, three of them without an address; the (+) side is written on either side
// of "=", and the address table may come first in FROM.
const struct {
    const char *sql;
    const char *expected;
} kOuterJoins[] = {
    {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D "
     "WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO", "5"},
    {"SELECT COUNT(*) FROM VORNE_MAT.ENDERECO_ALMOXARIFADO D, VORNE_MAT.ESTOQUE E "
     "WHERE E.ID_ENDERECO_ALMOXARIFADO = D.ID_ENDERECO_ALMOXARIFADO (+)", "5"},
    // a condition on the outer table inside the join keeps its Oracle meaning
    {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D "
     "WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO AND D.DESCRICAO(+) = 'Rua B'", "5"},
    // a filter on the plain table inside the same parentheses still filters after the join
    {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D "
     "WHERE (D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO AND E.CODIGO_ALMOXARIFADO = 10)", "3"},
    {"SELECT COUNT(D.DESCRICAO) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D "
     "WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO AND D.DESCRICAO(+) = 'Rua B'", "1"},
};

TEST_F(PostgresDialect, OuterJoinKeepsRowsWithoutMatch)
{
    for (const auto &c : kOuterJoins)
        EXPECT_EQ(scalar(QString::fromUtf8(c.sql)), QLatin1String(c.expected)) << c.sql;
}

// A block is one step per statement: procedures by CALL under their server names, each step
// with the parameters it uses numbered from $1.
TEST_F(PostgresDialect, BlocksCallProceduresStepByStep)
{
    const QString setEmpresa = QStringLiteral("BEGIN TESTE.PKG.SET_EMPRESA(:empresa); END;");
    const TranslatedStatement t = SqlTranslator::translate(setEmpresa, SqlTarget::PostgreSQL);
    ASSERT_EQ(t.steps.size(), 1u);
    EXPECT_EQ(t.steps[0].sql, QStringLiteral("CALL teste.pkg__set_empresa($1)"));
    run(setEmpresa, {{QStringLiteral("EMPRESA"), 7}});
    EXPECT_EQ(scalar(QStringLiteral("select TESTE.PKG.Get_Empresa EMPRESA from dual")), QStringLiteral("7"));

    run(QStringLiteral("BEGIN TESTE.REGISTRA(:novo); DELETE VORNE.LOG WHERE TEXTO = :velho; END;"),
        {{QStringLiteral("NOVO"), QStringLiteral("novo")}, {QStringLiteral("VELHO"), QStringLiteral("velho")}});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE.LOG WHERE TEXTO = 'velho'")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE.LOG WHERE TEXTO = 'novo'")), QStringLiteral("1"));

    // the role step carries no text: the connection enables the role on the server
    const TranslatedStatement role =
        SqlTranslator::translate(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY :senha"), SqlTarget::PostgreSQL);
    ASSERT_EQ(role.steps.size(), 1u);
    EXPECT_EQ(role.steps[0].kind, TranslatedStep::SetRole);
    EXPECT_EQ(role.steps[0].role, QStringLiteral("VORNE_USER"));
    EXPECT_EQ(role.steps[0].rolePasswordParam, 0);
}

// Bound values compare as Oracle compares them: a text with a number column is a number (or
// ORA-01722), a number with a text column its text; a bound date counts days.
TEST_F(PostgresDialect, BoundValuesCompareAsOnOracle)
{
    const QString byCode = QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = :c");
    EXPECT_EQ(scalar(byCode, {{QStringLiteral("C"), QStringLiteral("10")}}), QStringLiteral("1"));
    EXPECT_THAT(errorOf(byCode, {{QStringLiteral("C"), QStringLiteral("dez")}}).toStdString(),
        ::testing::HasSubstr("ORA-01722"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 10 N FROM DUAL) WHERE :c = N AND :c <= 10"),
                  {{QStringLiteral("C"), QStringLiteral("10")}}),
        QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE.VORNE_SESSION WHERE C_VALUE = :v"),
                  {{QStringLiteral("V"), 2}}),
        QStringLiteral("1"));
    // the report's filters: DECODE of a parameter against 0, else the parameter itself
    const QString filter = QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO A "
                                          "WHERE A.CODIGO_ALMOXARIFADO = DECODE(:c, 0, A.CODIGO_ALMOXARIFADO, :c)");
    EXPECT_EQ(scalar(filter, {{QStringLiteral("C"), QStringLiteral("0")}}), QStringLiteral("2"));
    EXPECT_EQ(scalar(filter, {{QStringLiteral("C"), 10}}), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT :d + 1 R FROM DUAL"),
                  {{QStringLiteral("D"), QDateTime(QDate(2024, 2, 28), QTime(12, 0))}}),
        QStringLiteral("2024-02-29 12:00:00"));
}

// Result columns are named as on Oracle once the reader upper-cases what is not quoted; a
// quoted name keeps its case on the server too.
TEST_F(PostgresDialect, NamesAsOnOracle)
{
    const TranslatedStatement t = SqlTranslator::translate(
        QStringLiteral("select nome, codigo_material + 1, m.xyz classe, SYSDATE \"Data\", count(*) "
                       "from vorne_mat.material m where codigo_material = 1 group by nome, codigo_material, m.xyz"),
        SqlTarget::PostgreSQL);
    const pg::Result r = s_connection->exec(t.steps.at(0).sql);
    QStringList names;
    for (int c = 0; c < r.columns(); ++c)
        names << (t.quotedNames.contains(r.name(c)) ? r.name(c) : r.name(c).toUpper());
    EXPECT_EQ(names, (QStringList{QStringLiteral("NOME"), QStringLiteral("CODIGO_MATERIAL+1"), QStringLiteral("CLASSE"),
                         QStringLiteral("Data"), QStringLiteral("COUNT(*)")}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"valor\" FROM (SELECT 7 \"valor\" FROM DUAL)")), QStringLiteral("7"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT \"valor\" \"NOME\" FROM (SELECT 7 \"valor\" FROM DUAL) ORDER BY \"NOME\"")),
        QStringLiteral("7"));
}

TEST_F(PostgresDialect, SequencesGiveTheirNextValue)
{
    EXPECT_EQ(scalar(QStringLiteral("SELECT VORNE.SEQ_TESTE.NEXTVAL FROM DUAL")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT vorne.seq_teste.nextval + 10 FROM DUAL")), QStringLiteral("12"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT VORNE.SEQ_TESTE.CURRVAL FROM DUAL")), QStringLiteral("2"));
}

// The failures a form acts on come from the server with Oracle's codes; what the translator
// refuses it refuses for either backend.
TEST_F(PostgresDialect, FailuresAsOnOracle)
{
    for (const NamedFailure &b : kFailures)
        EXPECT_THAT(errorOf(QString::fromUtf8(b.sql)).toStdString(), ::testing::HasSubstr(b.named)) << b.sql;
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 FROM DUAL")), QStringLiteral("1"));
}

using DialectRules = DbFixture;

TEST_F(DialectRules, OuterJoinKeepsRowsWithoutMatch)
{
    for (const auto &c : kOuterJoins)
        EXPECT_EQ(scalar(QString::fromUtf8(c.sql)), QLatin1String(c.expected)) << c.sql;
}

// A key naming a column of numbers or dates keeps SQLite's order, so an index on it still
// serves the ORDER BY; a text key, or one whose type is unknown, takes the linguistic sort.
TEST_F(DialectRules, OnlyTextKeysTakeTheLinguisticSort)
{
    const auto sqlOf = [](const char *oracle) {
        return SqlTranslator::translate(QString::fromUtf8(oracle)).steps.at(0).sql.toStdString();
    };
    EXPECT_THAT(sqlOf("SELECT NOME FROM VORNE_MAT.MATERIAL M ORDER BY M.CODIGO_MATERIAL DESC"),
        ::testing::Not(::testing::HasSubstr("COLLATE")));
    EXPECT_THAT(sqlOf("SELECT NOME FROM VORNE_MAT.MATERIAL ORDER BY CODIGO_MATERIAL, NOME"),
        ::testing::HasSubstr("CODIGO_MATERIAL NULLS LAST, NOME COLLATE"));
    EXPECT_THAT(sqlOf("SELECT NOME FROM VORNE_MAT.MATERIAL ORDER BY CODIGO_MATERIAL + 0"), ::testing::HasSubstr("COLLATE"));
}

TEST_F(DialectRules, ChainedOuterJoinsFollowTheirDependencies)
{
    // ENDERECO depends on ESTOQUE, which is itself outer-joined to ALMOXARIFADO: both become
    // LEFT JOINs, in dependency order, whatever the order of FROM. Warehouse 30 has no stock.
    Query ins;
    ins.setText(QStringLiteral("INSERT INTO VORNE_MAT.ALMOXARIFADO (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, NOME) "
                               "VALUES (1, 30, 'Vazio')"));
    ins.execute();
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT COUNT(*) || '/' || COUNT(S.CODIGO_MATERIAL) || '/' || COUNT(D.DESCRICAO) "
                  "FROM VORNE_MAT.ENDERECO_ALMOXARIFADO D, VORNE_MAT.ESTOQUE S, VORNE_MAT.ALMOXARIFADO A "
                  "WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = S.ID_ENDERECO_ALMOXARIFADO "
                  "AND S.CODIGO_ALMOXARIFADO(+) = A.CODIGO_ALMOXARIFADO")),
        QStringLiteral("6/5/2"));
    Query upd;
    upd.setText(QStringLiteral("UPDATE VORNE_MAT.ALMOXARIFADO SET NOME = NOME || '!' WHERE CODIGO_ALMOXARIFADO = :c"));
    upd.setParamInteger(QStringLiteral("c"), 30);
    upd.execute();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NOME FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = 30")),
        QStringLiteral("Vazio!"));
}

TEST_F(DialectRules, RoutineOfADerivedTableRunsOncePerRow)
{
    // The outer query names T.N three times; each row must still call the routine once.
    Query q;
    q.setText(QStringLiteral("SELECT T.N, T.N * 10 D FROM (SELECT TESTE.CONTA N FROM VORNE_MAT.MATERIAL) T "
                             "WHERE T.N > 0 ORDER BY 1"));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << q.field(0).asString() + QLatin1Char('/') + q.field(1).asString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1/10"), QStringLiteral("2/20"), QStringLiteral("3/30"),
                        QStringLiteral("4/40")}));
}

// A sort over a fenced derived table moves into it (an index can then give the order and the
// first row needs no sort of them all) only where that keeps the order of the result; the
// rows come in the order a plain sort gives either way.
TEST_F(DialectRules, SortOverADerivedTableMovesIntoItOnlyWhereTheOrderStays)
{
    const QString derived = QStringLiteral("(SELECT CODIGO_MATERIAL C, NOME, TESTE.CONTA N FROM VORNE_MAT.MATERIAL) T");
    const struct {
        const char *name;
        QString sql;
        bool moved;
    } cases[] = {
        {"filter_and_columns", QStringLiteral("SELECT T.*, T.C * 2 D FROM %1 WHERE T.C > 0 ORDER BY T.C DESC"), true},
        {"bare_column_name", QStringLiteral("SELECT T.* FROM %1 ORDER BY C DESC"), true},
        // The key names the outer column, which only happens to hold the same numbers.
        {"outer_column_of_that_name", QStringLiteral("SELECT T.NOME, T.C + 0 C FROM %1 ORDER BY C DESC"), false},
        {"position", QStringLiteral("SELECT T.C, T.NOME FROM %1 ORDER BY 1 DESC"), false},
        {"expression", QStringLiteral("SELECT T.NOME, T.C FROM %1 ORDER BY T.C * 1 DESC"), false},
        {"distinct", QStringLiteral("SELECT DISTINCT T.NOME, T.C FROM %1 ORDER BY T.C DESC"), false},
        {"join", QStringLiteral("SELECT T.NOME, T.C FROM %1, DUAL ORDER BY T.C DESC"), false},
    };
    QList<qint64> expected;
    Query plain;
    plain.setText(QStringLiteral("SELECT CODIGO_MATERIAL FROM VORNE_MAT.MATERIAL ORDER BY CODIGO_MATERIAL DESC"));
    for (plain.open(); !plain.eof(); plain.next())
        expected << plain.field(0).asInteger();
    ASSERT_EQ(expected.size(), 4);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString sql = c.sql.arg(derived);
        const QString translated = SqlTranslator::translate(sql).steps.at(0).sql;
        EXPECT_EQ(translated.contains(QStringLiteral("DESC NULLS FIRST LIMIT -1)")), c.moved) << translated.toStdString();
        EXPECT_EQ(translated.count(QStringLiteral("ORDER BY")), 1) << translated.toStdString();
        Query q; // read forward, as a report reads it
        q.setForwardOnly(true);
        q.setText(sql);
        q.open();
        QList<qint64> codes;
        for (; !q.eof(); q.next())
            codes << q.field(QStringLiteral("C")).asInteger();
        EXPECT_EQ(codes, expected);
    }
}

TEST_F(DialectRules, ResultColumnNamesAsOnOracle)
{
    Query q;
    q.setText(QStringLiteral("select nome, codigo_material + 1, m.xyz classe, SYSDATE \"Data\", count(*) "
                             "from vorne_mat.material m where codigo_material = 1 group by nome, codigo_material, m.xyz"));
    q.open();
    EXPECT_EQ(q.fieldNames(), (QStringList{QStringLiteral("NOME"), QStringLiteral("CODIGO_MATERIAL+1"),
                                  QStringLiteral("CLASSE"), QStringLiteral("Data"), QStringLiteral("COUNT(*)")}));
    EXPECT_LE(qAbs(q.field(QStringLiteral("Data")).asDateTime().secsTo(QDateTime::currentDateTime())), 5);
    // columns declared in lower case read in upper case through *
    q.setText(QStringLiteral("select * from vorne_mat.t_minusc"));
    q.open();
    EXPECT_EQ(q.fieldNames(), (QStringList{QStringLiteral("CODIGO"), QStringLiteral("NOME")}));
}

TEST_F(DialectRules, SysdateFollowsTheServerClockOffset)
{
    setServerClockOffset(4 * 3600);
    Query q;
    q.setText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    setServerClockOffset(0);
    EXPECT_NEAR(double(QDateTime::currentDateTime().secsTo(q.field(QStringLiteral("Data")).asDateTime())), 4 * 3600.0, 5.0);
}

TEST_F(DialectRules, BlocksRunProceduresAndDeletes)
{
    Query q;
    q.setText(QStringLiteral("BEGIN TESTE.PKG.SET_EMPRESA(:empresa); END;"));
    q.setParamFloat(QStringLiteral("empresa"), 7);
    q.execute();
    EXPECT_EQ(scalar(QStringLiteral("select TESTE.PKG.Get_Empresa EMPRESA from dual")), QStringLiteral("7"));

    // several statements in one line, a DELETE without FROM among them
    q.setText(QStringLiteral("BEGIN  TESTE.REGISTRA('novo');  DELETE VORNE.LOG WHERE TEXTO = 'velho';END;"));
    q.execute();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE.LOG WHERE TEXTO = 'velho'")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE.LOG WHERE TEXTO = 'novo'")), QStringLiteral("1"));

    // a failing block undoes what its earlier statements did
    EXPECT_THAT(errorOf(QStringLiteral("BEGIN DELETE VORNE.LOG; TESTE.FALHA_P; END;")).toStdString(),
        ::testing::HasSubstr("ORA-20001"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE.LOG")), QStringLiteral("1"));

    EXPECT_THAT(errorOf(QStringLiteral("BEGIN TESTE.NAO_EXISTE; END;")).toStdString(),
        ::testing::HasSubstr("identifier 'TESTE.NAO_EXISTE' must be declared"));
}

TEST_F(DialectRules, DeleteWithoutFrom)
{
    Query q;
    q.setText(QStringLiteral("delete vorne.vorne_session where name like '*BDE*%'"));
    q.execute();
    // only names that begin with the prefix; the one with it in the middle stays
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE.VORNE_SESSION")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM VORNE.VORNE_SESSION")), QStringLiteral("X*BDE*OUTRO"));
}

// A number compared with a text literal: the text becomes a number ('10' > '9' as numbers),
// and a text that is no number is ORA-01722, also through a derived table's quoted alias.
// Text columns and Upper() of a number compare as texts; UPDATE ... SET is no comparison.
TEST_F(DialectRules, NumberComparedWithText)
{
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO > '9'")),
              QStringLiteral("2"));
    EXPECT_THAT(errorOf(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = 'ABC'"))
                    .toStdString(),
                ::testing::HasSubstr("ORA-01722"));
    EXPECT_THAT(errorOf(QStringLiteral("SELECT * FROM (SELECT CODIGO_ALMOXARIFADO \"Código\" FROM VORNE_MAT.ALMOXARIFADO)\n"
                                       "WHERE \"Código\" <> 'x1' "))
                    .toStdString(),
                ::testing::HasSubstr("ORA-01722"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO A WHERE A.NOME <> 'Obra'")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO WHERE UPPER(CODIGO_ALMOXARIFADO) > '9'")),
              QStringLiteral("0"));
    Query q;
    q.setText(QStringLiteral("UPDATE VORNE_MAT.ALMOXARIFADO SET NOME = 'Obra Nova' WHERE NOME = 'Obra'"));
    q.execute();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CODIGO_ALMOXARIFADO FROM VORNE_MAT.ALMOXARIFADO WHERE NOME = 'Obra Nova'")),
              QStringLiteral("20"));
}

TEST_F(DialectRules, SetRoleChecksThePassword)
{
    Query q;
    q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY \"papel-3\""));
    try {
        q.execute();
        FAIL() << "a wrong role password was accepted";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 1979);
        EXPECT_FALSE(e.message().contains(QLatin1String("papel-3")));
    }
    q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY \"papel-2\""));
    q.execute();
    // an unquoted password that is not one word: a clear error that does not repeat it
    q.setText(QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY papel-2"));
    try {
        q.execute();
        FAIL() << "a password of several tokens was accepted";
    } catch (const DatabaseError &e) {
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("double quotes"));
        EXPECT_FALSE(e.message().contains(QLatin1String("papel")));
    }
    // a check that would show the password never gets it into the message
    q.setText(QStringLiteral("SET ROLE VAZADOR IDENTIFIED BY \"segredo-do-papel\""));
    try {
        q.execute();
        FAIL() << "expected a role failure";
    } catch (const DatabaseError &e) {
        EXPECT_FALSE(e.message().contains(QLatin1String("segredo-do-papel"))) << e.message().toStdString();
    }
    // the connection is still usable
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 FROM DUAL")), QStringLiteral("1"));
}

TEST_F(DialectRules, UnhandledConstructsAreNamedErrors)
{
    const NamedFailure bad[] = {
        // ROWNUM where Oracle numbers rows before a sort, grouping or aggregate, or anywhere else
        {"SELECT NOME FROM VORNE_MAT.MATERIAL WHERE ROWNUM < 2 ORDER BY NOME", "ROWNUM"},
        {"SELECT NOME FROM VORNE_MAT.MATERIAL WHERE ROWNUM < 2 OR 1 = 1", "ROWNUM"},
        {"SELECT ROWNUM FROM DUAL", "ROWNUM"},
        {"SELECT NOME FROM VORNE_MAT.MATERIAL START WITH 1 = 1 CONNECT BY 1 = 0", "hierarchical"},
        {"SELECT SOUNDEX(NOME) FROM VORNE_MAT.MATERIAL", "function SOUNDEX"},
        {"SELECT 'a' || 1 + 2 FROM DUAL", "\"||\" mixed with arithmetic"},
        {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E JOIN VORNE_MAT.MATERIAL M ON 1 = 1, "
         "VORNE_MAT.ENDERECO_ALMOXARIFADO D WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO", "JOIN"},
        {"SELECT NVL(1) FROM DUAL", "NVL"},
        {"SELECT VORNE.SEQ_TESTE.NEXTVAL FROM DUAL", "sequences (NEXTVAL)"},
        {"DECLARE x NUMBER; BEGIN NULL; END;", "DECLARE"},
        {"CREATE TABLE X (A NUMBER)", "CREATE"},
        // Oracle refuses (+) in an operand of OR or IN, and under NOT the join would mean another thing.
        {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D "
         "WHERE (D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO OR D.DESCRICAO(+) = 'x') AND 1 = 1",
         "ORA-01719"},
        {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D "
         "WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO AND D.DESCRICAO(+) IN ('Rua A', 'Rua B')",
         "ORA-01719"},
        {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D "
         "WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = E.ID_ENDERECO_ALMOXARIFADO AND NOT (D.DESCRICAO(+) = 'Rua A')",
         "ORA-01719"},
        {"SELECT COUNT(*) FROM VORNE_MAT.ESTOQUE E, VORNE_MAT.ENDERECO_ALMOXARIFADO D, VORNE_MAT.MATERIAL M "
         "WHERE D.ID_ENDERECO_ALMOXARIFADO(+) = M.CODIGO_MATERIAL(+)", "ORA-01468"},
        // SQLite's own operators, tables and table functions have no Oracle meaning.
        {"SELECT COUNT(*) FROM VORNE_MAT.MATERIAL WHERE NOME GLOB 'P*'", "GLOB"},
        {"SELECT 7 % 3 FROM DUAL", "\"%\" as an operator"},
        {"SELECT COUNT(*) FROM SQLITE_MASTER", "SQLITE_MASTER"},
        {"SELECT COUNT(*) FROM PRAGMA_TABLE_INFO('MATERIAL')", "PRAGMA_TABLE_INFO"},
        {"SELECT COUNT(*) FROM DUAL WHERE 1 IS 1", "IS must be followed by NULL"},
        // Dates beyond the year 9999 are errors, not wrapped years.
        {"SELECT ADD_MONTHS(SYSDATE, 999999999) FROM DUAL", "ORA-01841"},
        {"SELECT SYSDATE + 1e300 FROM DUAL", "ORA-01841"},
        {"SELECT ROUND(TO_DATE('9999-12-31', 'YYYY-MM-DD'), 'YYYY') FROM DUAL", "ORA-01841"},
        // Texts are capped at Oracle's 4,000 characters in SQL.
        {"SELECT LPAD('x', 2000000000) FROM DUAL", "ORA-01489"},
        {"SELECT RPAD('x', 4001) FROM DUAL", "ORA-01489"},
        {"SELECT REPLACE(RPAD('x', 3000, 'x'), 'x', 'yy') FROM DUAL", "ORA-01489"},
        {"SELECT RPAD('x', 3000, 'x') || RPAD('x', 3000, 'x') FROM DUAL", "ORA-01489"},
        // A format letter that is no element (upper case of "ß" is two letters) is an error.
        {"SELECT TO_CHAR(SYSDATE, '\xC3\x9F\xC3\x9F') FROM DUAL", "ORA-01821"},
        {"SELECT INSTR('abc', 'b', 1, 0) FROM DUAL", "ORA-01428"},
        {"SELECT CASE WHEN 1 = 1 THEN 1 FROM DUAL", "CASE without END"},
    };
    for (const NamedFailure &b : bad)
        EXPECT_THAT(errorOf(QString::fromUtf8(b.sql)).toStdString(), ::testing::HasSubstr(b.named)) << b.sql;
    for (const NamedFailure &b : kFailures)
        EXPECT_THAT(errorOf(QString::fromUtf8(b.sql)).toStdString(), ::testing::HasSubstr(b.named)) << b.sql;
    EXPECT_EQ(scalar(QStringLiteral("SELECT 1 FROM DUAL")), QStringLiteral("1"));
}

// Deep nesting is a clear error, never a stack overflow.
TEST_F(DialectRules, DeepNestingIsAnError)
{
    const int depth = 30000;
    const QString sql = QStringLiteral("SELECT ") + QString(depth, QLatin1Char('(')) + QLatin1Char('1')
        + QString(depth, QLatin1Char(')')) + QStringLiteral(" FROM DUAL");
    EXPECT_THAT(errorOf(sql).toStdString(), ::testing::HasSubstr("nested deeper than"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT ((((1)))) + CASE WHEN 1 = 1 THEN CASE 2 WHEN 2 THEN 3 END END FROM DUAL")),
        QStringLiteral("4"));
}

// Bound parameters compare as Oracle compares them: a text with a number key is a number (or
// ORA-01722 when it is none), also against a derived table's computed column.
TEST_F(DialectRules, BoundTextComparedWithNumber)
{
    Query q;
    q.setText(QStringLiteral("SELECT COUNT(*) FROM VORNE_MAT.ALMOXARIFADO WHERE CODIGO_ALMOXARIFADO = :c"));
    q.setParamText(QStringLiteral("c"), QStringLiteral("10"));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("1"));
    q.close();
    q.setParamText(QStringLiteral("c"), QStringLiteral("dez"));
    try {
        q.open();
        FAIL() << "a text that is no number matched a number column";
    } catch (const DatabaseError &e) {
        EXPECT_EQ(e.code(), 1722) << e.message().toStdString();
    }
    q.close();
    q.setText(QStringLiteral("SELECT COUNT(*) FROM (SELECT 10 N FROM DUAL) WHERE :c = N AND :c <= 10"));
    q.setParamText(QStringLiteral("c"), QStringLiteral("10"));
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("1"));
    // a number bound for a text column compares as its text
    q.close();
    q.setText(QStringLiteral("SELECT COUNT(*) FROM VORNE.VORNE_SESSION WHERE C_VALUE = :v"));
    q.setParamInteger(QStringLiteral("v"), 2);
    q.open();
    EXPECT_EQ(q.field(0).asString(), QStringLiteral("1"));
}

TEST(Translator, CachesByStatementText)
{
    const QString sql = QStringLiteral("SELECT DECODE(:A, 0, 1, :A) FROM DUAL");
    const auto first = SqlTranslator::translateCached(sql);
    EXPECT_EQ(first.get(), SqlTranslator::translateCached(sql).get());
    EXPECT_EQ(first->paramNames, QStringList{QStringLiteral("A")});
    // the same text for the other backend is another translation
    const auto server = SqlTranslator::translateCached(sql, SqlTarget::PostgreSQL);
    EXPECT_EQ(server.get(), SqlTranslator::translateCached(sql, SqlTarget::PostgreSQL).get());
    EXPECT_TRUE(server->steps.at(0).sql.contains(QLatin1String("$1"))) << server->steps.at(0).sql.toStdString();
    EXPECT_TRUE(first->steps.at(0).sql.contains(QLatin1String("?1")));
}

TEST(Translator, ParameterNamesSkipQuotesCommentsAndDoubleColons)
{
    EXPECT_EQ(SqlTranslator::parameterNames(QStringLiteral(
                  "SELECT ':X' A, \"b:Y\", /* :Z */ :W, x::int, :w, :1 FROM DUAL -- :V\n WHERE :Empresa = 1")),
        (QStringList{QStringLiteral("W"), QStringLiteral("1"), QStringLiteral("Empresa")}));
}

} // namespace
} // namespace vorne::db::test

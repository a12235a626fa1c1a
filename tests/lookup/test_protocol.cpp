// The word-search statement protocol and the simple dialog's title sort, as texts: the
// search line, the sort line, the two marker regions and the cut at "where" / "order by".
#include <gtest/gtest.h>

#include "lookup/U_Pesquisa.h"

using namespace U_Pesquisa;

namespace {

struct LinhaCaso {
    const char *nome;
    QString coluna;
    ModoCaixa modo;
    QString operador;
    QString texto;
    QString esperado;
};

TEST(ProtocoloPesquisa, SearchLineOfEachOperatorAndCaseMode)
{
    const LinhaCaso casos[] = {
        {"upper_contains", "NOME", ModoCaixa::Maiusculas, "Contendo", "parafuso",
         "WHERE Upper(\"NOME\") LIKE '%PARAFUSO%' "},
        {"starts", "NOME", ModoCaixa::Maiusculas, "Iniciado", "ab", "WHERE Upper(\"NOME\") LIKE 'AB%' "},
        {"ends", "NOME", ModoCaixa::Maiusculas, "Finalizado", "ab", "WHERE Upper(\"NOME\") LIKE '%AB' "},
        // Comparisons write a string literal; the database converts.
        {"equal", "Código", ModoCaixa::Identico, "=", "12", "WHERE \"Código\" = '12' "},
        {"less_equal", "Código", ModoCaixa::Identico, "<=", "7", "WHERE \"Código\" <= '7' "},
        {"different", "Código", ModoCaixa::Identico, "<>", "7", "WHERE \"Código\" <> '7' "},
        {"lower", "NOME", ModoCaixa::Minusculas, "Contendo", "PaRa", "WHERE Lower(\"NOME\") LIKE '%para%' "},
        // Identical keeps the case but the predicate still trims.
        {"identical_trims", "NOME", ModoCaixa::Identico, "Contendo", "  PaRa ", "WHERE \"NOME\" LIKE '%PaRa%' "},
        {"empty_lists_all_not_null", "NOME", ModoCaixa::Maiusculas, "Contendo", "", "WHERE Upper(\"NOME\") LIKE '%%' "},
        // A quote is data: doubled inside the literal.
        {"quote_doubled", "NOME", ModoCaixa::Maiusculas, "Contendo", "d'agua", "WHERE Upper(\"NOME\") LIKE '%D''AGUA%' "},
        {"injection_stays_literal", "NOME", ModoCaixa::Identico, "=", "'; DROP TABLE X; --",
         "WHERE \"NOME\" = '''; DROP TABLE X; --' "},
        // Only a-z change case; accented letters stay as typed.
        {"accents_unchanged_upper", "NOME", ModoCaixa::Maiusculas, "Contendo", "conexão ç",
         "WHERE Upper(\"NOME\") LIKE '%CONEXãO ç%' "},
        {"accents_unchanged_lower", "NOME", ModoCaixa::Minusculas, "Contendo", "ÇÃO",
         "WHERE Lower(\"NOME\") LIKE '%ÇÃo%' "},
        // A column name with a double quote stays one identifier.
        {"quoted_name", "a\"b", ModoCaixa::Identico, "Contendo", "x", "WHERE \"a\"\"b\" LIKE '%x%' "},
    };
    for (const LinhaCaso &c : casos)
        EXPECT_EQ(LinhaPesquisa(c.coluna, c.modo, c.operador, c.texto), c.esperado) << c.nome;
    EXPECT_EQ(LinhaOrdenacao(QStringLiteral("Código")), QStringLiteral("ORDER BY \"Código\""));
    EXPECT_EQ(LinhaOrdenacao(QStringLiteral("a\"b")), QStringLiteral("ORDER BY \"a\"\"b\""));
}

TEST(ProtocoloPesquisa, RegionsKeepTheSearchAndTheSortApart)
{
    const QString sql = QStringLiteral("SELECT 1 X FROM DUAL");
    QStringList e = EnvolverSql(QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"));
    ASSERT_EQ(e, (QStringList{"SELECT * FROM (", sql, ")", MarcadorWhere, MarcadorOrderBy}));

    TrocarRegiaoOrdenacao(e, LinhaOrdenacao(QStringLiteral("X")));
    TrocarRegiaoPesquisa(e, QStringLiteral("WHERE a"));
    // Sort, then search: the sort stays.
    EXPECT_EQ(e.mid(3), (QStringList{MarcadorWhere, "WHERE a", MarcadorOrderBy, "ORDER BY \"X\""}));
    TrocarRegiaoPesquisa(e, QStringLiteral("WHERE b"));
    TrocarRegiaoOrdenacao(e, LinhaOrdenacao(QStringLiteral("Y")));
    // Search, then sort: the search stays; each replaces only its own line.
    EXPECT_EQ(e.mid(3), (QStringList{MarcadorWhere, "WHERE b", MarcadorOrderBy, "ORDER BY \"Y\""}));

    // An initial sort (entry 6) belongs to the sort region and goes with the next sort.
    QStringList inicial = EnvolverSql(QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"));
    inicial.append(QStringLiteral("ORDER BY \"X\""));
    TrocarRegiaoPesquisa(inicial, QStringLiteral("WHERE c"));
    EXPECT_EQ(inicial.mid(3), (QStringList{MarcadorWhere, "WHERE c", MarcadorOrderBy, "ORDER BY \"X\""}));
    TrocarRegiaoOrdenacao(inicial, LinhaOrdenacao(QStringLiteral("Y")));
    EXPECT_EQ(inicial.mid(6), (QStringList{"ORDER BY \"Y\""}));

    // A search text holding a marker's words is data: the next search still replaces the
    // whole region and the sort survives.
    QStringList m = EnvolverSql(QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"));
    TrocarRegiaoOrdenacao(m, LinhaOrdenacao(QStringLiteral("X")));
    TrocarRegiaoPesquisa(m, LinhaPesquisa("X", ModoCaixa::Identico, "Contendo", MarcadorOrderBy));
    TrocarRegiaoPesquisa(m, LinhaPesquisa("X", ModoCaixa::Identico, "Contendo", "z"));
    EXPECT_EQ(m.filter(QStringLiteral("LIKE")).size(), 1);
    EXPECT_EQ(m.last(), QStringLiteral("ORDER BY \"X\""));

    QStringList semMarcador{QStringLiteral("SELECT 1 FROM DUAL")};
    EXPECT_ANY_THROW(TrocarRegiaoPesquisa(semMarcador, QStringLiteral("WHERE a")));
}

struct CorteCaso {
    const char *nome;
    QString S;
    QString coluna;
    QString esperado;
};

TEST(ProtocoloPesquisa, SimpleDialogSortCutsAtWhereAndOrderBy)
{
    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    const QString desc = QStringLiteral(" DESC /* ORDER DESC */");
    const CorteCaso casos[] = {
        {"neither_word", "SELECT NOME FROM F\n", "NOME", "SELECT NOME FROM F\n order by \"NOME\"" + asc},
        // The character after "where" is skipped; the condition is trimmed.
        {"only_where", "SELECT NOME FROM F\n WHERE nome like :wordsearch \n", "NOME",
         "SELECT NOME FROM F\n  where nome like :wordsearch order by \"NOME\"" + asc},
        {"only_order_by", "SELECT NOME FROM F ORDER BY 1\n", "NOME", "SELECT NOME FROM F  order by \"NOME\"" + asc},
        {"both", "SELECT N FROM F WHERE a = 1 order by \"N\" ASC /* ORDER ASC */\n", "N",
         "SELECT N FROM F  where a = 1 order by \"N\"" + desc},
        // Found without regard to case in the text; the text keeps its own case.
        {"mixed_case", "Select N From F Where A = 1\n", "N", "Select N From F  where A = 1 order by \"N\"" + asc},
        {"descending_goes_back_to_ascending", "SELECT N FROM F order by \"N\" DESC /* ORDER DESC */\n", "N",
         "SELECT N FROM F  order by \"N\"" + asc},
        {"another_column_starts_ascending", "SELECT N, M FROM F order by \"N\" ASC /* ORDER ASC */\n", "M",
         "SELECT N, M FROM F  order by \"M\"" + asc},
        {"quoted_accented_name", "SELECT C \"Código\" FROM F\n", "Código",
         "SELECT C \"Código\" FROM F\n order by \"Código\"" + asc},
    };
    for (const CorteCaso &c : casos)
        EXPECT_EQ(SqlOrdenadoPorColuna(c.S, c.coluna), c.esperado) << c.nome;

    // Three clicks on one title: ascending, descending, ascending.
    QString s = QStringLiteral("SELECT N FROM F WHERE N LIKE :w\n");
    QStringList direcoes;
    for (int i = 0; i < 3; ++i) {
        s = SqlOrdenadoPorColuna(s, QStringLiteral("N")) + QLatin1Char('\n');
        direcoes << (s.contains(desc) ? QStringLiteral("DESC") : QStringLiteral("ASC"));
        EXPECT_TRUE(s.contains(QStringLiteral(" where N LIKE :w order by"))) << qPrintable(s);
    }
    EXPECT_EQ(direcoes, (QStringList{"ASC", "DESC", "ASC"}));
}

} // namespace

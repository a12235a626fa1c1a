// CSV in both dialects on a handmade table whose texts need quoting, and the report query's
// rows in the spreadsheet dialect.

#include <QBuffer>
#include <gtest/gtest.h>

#include "platform/core/value.h"
#include "report/export/csv.h"
#include "report/export/suggestion.h"
#include "tests/report/export/report_rows.h"

using namespace vorne::report_export;

namespace {

// One column of each kind that the dialects treat differently: text that may need quoting, a
// whole-number code and a decimal quantity.
std::vector<Column> smallColumns()
{
    return {{QStringLiteral("Material"), QStringLiteral("NOME"), ColumnKind::Text},
            {QStringLiteral("Código"), QStringLiteral("CODIGO_MATERIAL"), ColumnKind::Code},
            {QStringLiteral("Dif. Min."), QStringLiteral("QTDE_P_ESTOQUE_MINIMO"), ColumnKind::Quantity}};
}

// Texts with every character that needs quoting, a formula-like name, decimals, negatives
// and an absent figure.
std::vector<std::vector<QVariant>> smallRows()
{
    // The third code is given as the double 3.0 and must be written as 3, and its absent quantity
    // as an empty field. 1e-7 and 1e20 bring out the exponent form.
    return {
        {QStringLiteral("Açúcar; refinado"), qlonglong(7), 1234.5},
        {QStringLiteral("Parafuso 1/2\" \"sextavado\""), qlonglong(12), -0.125},
        {QStringLiteral("Linha 1\nLinha 2"), 3.0, QVariant()},
        {QStringLiteral("=HYPERLINK(\"x\")"), qlonglong(4), 1e-7},
        {QStringLiteral("-10 peças, caixa"), qlonglong(5), 100000000000000000000.0},
    };
}

// Reads `rows` to the end, and TableRows cannot be rewound, so every call needs a new one.
QByteArray csvOf(Rows &rows, CsvDialect dialect)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeCsv(rows, buffer, dialect);
    return bytes;
}

} // namespace

TEST(Csv, SpreadsheetDialect)
{
    exporttest::TableRows rows(smallColumns(), smallRows());
    // Literals are split after some hex escapes because an escape takes in every hex digit that
    // follows: "\xB3" joined to "digo" would swallow the d. The comma in the last name needs no
    // quotes here, since the separator is ';'. The apostrophe goes only to text, so the figure
    // -0,125 has none.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Material;C\xC3\xB3" "digo;Dif. Min.\r\n"
        "\"A\xC3\xA7\xC3\xBA" "car; refinado\";7;1234,5\r\n"
        "\"Parafuso 1/2\"\" \"\"sextavado\"\"\";12;-0,125\r\n"
        "\"Linha 1\nLinha 2\";3;\r\n"
        // A name that a spreadsheet would run as a formula is shown as text.
        "\"'=HYPERLINK(\"\"x\"\")\";4;1E-7\r\n"
        "'-10 pe\xC3\xA7" "as, caixa;5;1E20\r\n";
    EXPECT_EQ(csvOf(rows, CsvDialect::Spreadsheet).toStdString(), expected.toStdString());
}

TEST(Csv, Rfc4180Dialect)
{
    exporttest::TableRows rows(smallColumns(), smallRows());
    // No byte order mark and no apostrophes in this dialect. Quoting follows the separator: the
    // name with ';' is now bare and the one with a comma is quoted.
    const QByteArray expected =
        "Material,C\xC3\xB3" "digo,Dif. Min.\r\n"
        "A\xC3\xA7\xC3\xBA" "car; refinado,7,1234.5\r\n"
        "\"Parafuso 1/2\"\" \"\"sextavado\"\"\",12,-0.125\r\n"
        "\"Linha 1\nLinha 2\",3,\r\n"
        "\"=HYPERLINK(\"\"x\"\")\",4,1E-7\r\n"
        "\"-10 pe\xC3\xA7" "as, caixa\",5,1E20\r\n";
    EXPECT_EQ(csvOf(rows, CsvDialect::Rfc4180).toStdString(), expected.toStdString());
}

TEST(Csv, ReportQueryRowsWithSuggestion)
{
    erptest::DriverFixture banco(QStringLiteral("Csv_Test"));
    vorne::db::Query q(QStringLiteral("Csv_Test"));
    exporttest::openBothKinds(q);
    // The expected rows are read from the same open query that QueryRows then walks again. The
    // line count below fails if the second walk does not start at the first row.
    const std::vector<QVariantMap> esperadas = erptest::allRows(q);
    ASSERT_FALSE(esperadas.empty());

    QueryRows rows(q, true);
    const QStringList lines = QString::fromUtf8(csvOf(rows, CsvDialect::Rfc4180)).split(QStringLiteral("\r\n"));
    // Header, one line per query row, and the empty text after the last line break.
    ASSERT_EQ(lines.size(), qsizetype(esperadas.size()) + 2);
    // Counting fields by splitting at commas works because no caption contains one.
    EXPECT_EQ(lines[0].split(QLatin1Char(',')).size(), 18);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(",Sugestão de Compra")));
    for (size_t i = 0; i < esperadas.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariantMap &r = esperadas[i];
        const QString linha = lines[qsizetype(i) + 1];
        EXPECT_TRUE(linha.startsWith(r[QStringLiteral("DESCRICAO_ALMOXARIFADO")].toString()
                                     + QLatin1Char(',')))
            << linha.toStdString();
        // The suggestion is worked out again from the row's own figures, in the order stock,
        // pending, requested, minimum and maximum.
        const double sugestao = suggestedOrder({r[QStringLiteral("ESTOQUE")], r[QStringLiteral("QUANTIDADE_PENDENTE")],
                                                r[QStringLiteral("QUANTIDADE_SOLICITADA")], r[QStringLiteral("ESTOQUE_MINIMO")],
                                                r[QStringLiteral("ESTOQUE_MAXIMO")]});
        // The comma in front makes the last field match as a whole: a suggestion of 5 is not found
        // in a line ending in ",15".
        EXPECT_TRUE(linha.endsWith(QLatin1Char(',') + vorne::numberText(sugestao))) << linha.toStdString();
    }
}

// The XLSX workbook read back with openpyxl (python3-openpyxl) and compared cell by cell with
// the report query's rows on the handmade ERP fixture.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/core/exception.h"
#include "report/export/suggestion.h"
#include "report/export/xlsx.h"
#include "tests/report/export/report_rows.h"

using namespace vorne::report_export;

namespace {

// The sheet as JSON: its cells (numbers as numbers), their number formats, the frozen pane,
// the autofilter's range and the column widths.
const char *const kReader = R"(
import json, sys, openpyxl
from openpyxl.utils import get_column_letter
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
print(json.dumps({
  "sheets": len(wb.worksheets),
  "rows": [[c.value for c in row] for row in ws.iter_rows()],
  "formats": [[c.number_format for c in row] for row in ws.iter_rows(min_row=2)],
  "freeze": ws.freeze_panes,
  "filter": ws.auto_filter.ref,
  "widths": [ws.column_dimensions[get_column_letter(i + 1)].width for i in range(ws.max_column)],
}))
)";

// True only when the interpreter starts and the import succeeds: QProcess::execute gives a
// negative value when the program cannot be started and the exit code otherwise, so one comparison
// with 0 covers both a missing Python and a missing module.
bool haveOpenpyxl()
{
    return QProcess::execute(QStringLiteral(VORNE_PYTHON3), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) == 0;
}

// Passes kReader through "-c", which makes the workbook's path sys.argv[1]. The checks inside do
// not stop the caller: after a failed run the output does not parse and an empty object comes
// back, so the caller's row count check fails next.
QJsonObject readBack(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral(VORNE_PYTHON3), {QStringLiteral("-c"), QString::fromLatin1(kReader), path});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace

TEST(Xlsx, HoldsTheReportQueryRows)
{
    if (!haveOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed: the workbook cannot be read back";
    erptest::DriverFixture banco(QStringLiteral("Xlsx_Test"));
    vorne::db::Query q(QStringLiteral("Xlsx_Test"));
    exporttest::openBothKinds(q);
    const std::vector<QVariantMap> esperadas = erptest::allRows(q);
    // With no rows the comparison loop below would pass without checking anything, and there would
    // be no data row to take the number formats from.
    ASSERT_FALSE(esperadas.empty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("estoque.xlsx"));
    QueryRows rows(q, true);
    writeXlsx(rows, path);
    const QJsonObject sheet = readBack(path);

    const std::vector<Column> columns = reportColumns(true);
    const QJsonArray lidas = sheet[QStringLiteral("rows")].toArray();
    // One row more than the query, for the header. This has to stop the test on failure, as the
    // loop below reads row i + 1 of the sheet for row i of the query.
    ASSERT_EQ(lidas.size(), qsizetype(esperadas.size()) + 1);
    QStringList header;
    for (const QJsonValue &v : lidas[0].toArray())
        header << v.toString();
    QStringList captions;
    for (const Column &c : columns)
        captions << c.caption;
    EXPECT_EQ(header, captions);

    for (size_t i = 0; i < esperadas.size(); ++i) {
        const QVariantMap &r = esperadas[i];
        const QJsonArray linha = lidas[qsizetype(i) + 1].toArray();
        for (size_t c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE(QStringLiteral("row %1, %2").arg(i).arg(columns[c].caption).toStdString());
            const QJsonValue lido = linha[qsizetype(c)];
            // The suggestion is computed again here from the row's stock, pending, requested,
            // minimum and maximum figures, in the order StockPosition takes them.
            if (columns[c].field == SuggestionField) {
                const double s = suggestedOrder({r[QStringLiteral("ESTOQUE")], r[QStringLiteral("QUANTIDADE_PENDENTE")],
                                                 r[QStringLiteral("QUANTIDADE_SOLICITADA")], r[QStringLiteral("ESTOQUE_MINIMO")],
                                                 r[QStringLiteral("ESTOQUE_MAXIMO")]});
                // The default of -1 keeps an empty or text cell from passing as a suggestion of 0,
                // which has to be in the sheet as a number.
                EXPECT_EQ(lido.toDouble(-1), s);
                continue;
            }
            const QVariant v = r.value(columns[c].field);
            // A null figure must leave the cell empty, not 0 or "". A row that is too short also
            // fails here, since a position past its end reads as undefined, which is not null.
            if (v.isNull()) {
                EXPECT_TRUE(lido.isNull());
            } else if (columns[c].kind == ColumnKind::Text) {
                EXPECT_EQ(lido.toString(), v.toString());
            } else {
                // A real number in the cell, not a text.
                ASSERT_TRUE(lido.isDouble());
                EXPECT_EQ(lido.toDouble(), v.toDouble());
            }
        }
    }
    // The printed page's formats: codes without decimals, quantities with three, the
    // duration with two and a dash for zero.
    const QJsonArray formatos = sheet[QStringLiteral("formats")].toArray()[0].toArray();
    EXPECT_EQ(formatos[3].toString(), QStringLiteral("0"));
    EXPECT_EQ(formatos[8].toString(), QStringLiteral("#,##0.000"));
    EXPECT_EQ(formatos[16].toString(), QStringLiteral("#,##0.00;-#,##0.00;\"-\""));

    EXPECT_EQ(sheet[QStringLiteral("sheets")].toInt(), 1);
    // A pane frozen at A2 keeps row 1, the captions, in view while the rest scrolls.
    EXPECT_EQ(sheet[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    // The filter takes in the header and each data row across A to R: three rows would give A1:R4.
    EXPECT_EQ(sheet[QStringLiteral("filter")].toString(),
              QStringLiteral("A1:R%1").arg(esperadas.size() + 1));
    // Widths fit the longest text: the material names are wider than "Material", the UND
    // column narrower than the names.
    const QJsonArray larguras = sheet[QStringLiteral("widths")].toArray();
    // Counted in characters, the unit in which a sheet's column widths are roughly expressed, so
    // the two can be compared directly.
    qsizetype maiorNome = 0;
    for (const QVariantMap &r : esperadas)
        maiorNome = std::max(maiorNome, r[QStringLiteral("NOME")].toString().size());
    EXPECT_GE(larguras[4].toDouble(), double(maiorNome));
    EXPECT_LT(larguras[10].toDouble(), larguras[4].toDouble());
}

// A folder that does not exist makes the write fail for root too, which a folder without write
// permission would not. The message has to name the path, so the user can tell which file failed.
TEST(Xlsx, UnwritablePathIsAClearError)
{
    exporttest::TableRows rows(reportColumns(false), {});
    try {
        writeXlsx(rows, QStringLiteral("/nonexistent-folder/estoque.xlsx"));
        FAIL() << "no error";
    } catch (const vorne::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent-folder/estoque.xlsx"))) << e.what();
    }
}

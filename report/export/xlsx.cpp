#include "report/export/xlsx.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>

#include "platform/core/exception.h"
#include "platform/core/value.h"

namespace vorne::report_export {

namespace {

// Characters a column shows at most before its text is cut (a long material name should not
// push the figures off the screen).
constexpr double MaxWidth = 60;

[[noreturn]] void fail(const QString &path, lxw_error error)
{
    throw Exception(QStringLiteral("Não foi possível gravar a planilha %1: %2")
                        .arg(path, QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

void writeXlsx(Rows &rows, const QString &path)
{
    // libxlsxwriter writes its file at the end, and writes what it has even when the rows
    // failed half-way: it writes into a private folder, and only a finished workbook replaces
    // the file at `path` (QSaveFile), so a failure or an interrupted run leaves the old one.
    QTemporaryDir work;
    if (!work.isValid())
        throw Exception(QStringLiteral("Não foi possível gravar a planilha %1: %2").arg(path, work.errorString()));
    const QString scratch = work.filePath(QStringLiteral("planilha.xlsx"));
    const QByteArray fileName = QFile::encodeName(scratch);
    lxw_workbook_options options{};
    options.constant_memory = LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(fileName.constData(), &options);
    if (!book)
        fail(path, LXW_ERROR_CREATING_XLSX_FILE);
    // The workbook is freed by workbook_close whatever happens below.
    struct Close {
        lxw_workbook *book;
        bool closed = false;
        ~Close()
        {
            if (!closed)
                workbook_close(book);
        }
    } closer{book};

    lxw_worksheet *sheet = workbook_add_worksheet(book, "Relatório Estoque");
    lxw_format *header = workbook_add_format(book);
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    const std::vector<Column> &columns = rows.columns();
    // One format per column with a number format (libxlsxwriter shares equal ones).
    std::vector<lxw_format *> numberFormat(columns.size(), nullptr);
    std::vector<QByteArray> formatText(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].numberFormat.isEmpty())
            continue;
        formatText[c] = columns[c].numberFormat.toUtf8();
        numberFormat[c] = workbook_add_format(book);
        format_set_num_format(numberFormat[c], formatText[c].constData());
    }
    std::vector<double> width(columns.size(), 0);
    const auto fit = [&](size_t column, const QString &text) {
        width[column] = std::max(width[column], double(text.size()));
    };

    for (size_t c = 0; c < columns.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].caption.toUtf8().constData(), header);
        fit(c, columns[c].caption);
    }

    FormatSettings fs = FormatSettings::brazil();
    lxw_row_t row = 0;
    std::vector<QVariant> values;
    while (rows.next(values)) {
        ++row;
        for (size_t c = 0; c < columns.size(); ++c) {
            const QVariant &v = values[c];
            if (!v.isValid() || v.isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            lxw_error e;
            if (columns[c].kind != ColumnKind::Text && isNumber(v)) {
                e = worksheet_write_number(sheet, row, col, v.toDouble(), numberFormat[c]);
            } else {
                // Always a string cell: a text from the database never becomes a formula.
                e = worksheet_write_string(sheet, row, col, databaseText(v).toUtf8().constData(), nullptr);
            }
            if (e != LXW_NO_ERROR)
                fail(path, e);
            // The width of the text as shown (grouping and decimals of the format included).
            fit(c, displayText(v, columns[c].kind == ColumnKind::Quantity ? QStringLiteral("#,0.000") : QString(), fs));
        }
    }

    for (size_t c = 0; c < columns.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(width[c] + 2, MaxWidth), nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_autofilter(sheet, 0, 0, row, lxw_col_t(columns.size() - 1));

    closer.closed = true;
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR)
        fail(path, e);

    QFile made(scratch);
    QSaveFile out(path);
    if (!made.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(made.readAll()) != made.size()
        || !out.commit())
        throw Exception(QStringLiteral("Não foi possível gravar a planilha %1: %2")
                            .arg(path, out.errorString().isEmpty() ? made.errorString() : out.errorString()));
}

} // namespace vorne::report_export

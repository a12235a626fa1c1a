#pragma once
// The report's rows as CSV text in UTF-8, in one of two dialects:
// - Spreadsheet (the default): what a spreadsheet set up for Brazil opens directly with a
//   double click: ';' between fields, decimal comma, a UTF-8 byte-order mark (without it such
//   spreadsheets read the file as Windows-1252). A text that starts with '=', '+', '-', '@'
//   or a control character is prefixed with "'" so that the spreadsheet shows it rather than
//   running it as a formula (material names are typed by people).
// - Rfc4180: ',' between fields, decimal point, no byte-order mark, texts as they are.
// Both end lines with CRLF and quote a field holding the separator, a quote or a line break
// (quotes doubled). Numbers and texts go through the one conversion of platform/core.

#include <QIODevice>

#include "report/export/rows.h"

namespace vorne::report_export {

enum class CsvDialect { Spreadsheet, Rfc4180 };

// Writes the header row of captions and every row. Throws vorne::Exception when the device
// does not take the bytes.
void writeCsv(Rows &rows, QIODevice &out, CsvDialect dialect = CsvDialect::Spreadsheet);

// Writes the file at `path`, replacing one there only once every row is written: a failure or
// an interrupted run leaves the old file as it was. Throws vorne::Exception naming the file.
void writeCsvFile(Rows &rows, const QString &path, CsvDialect dialect = CsvDialect::Spreadsheet);

} // namespace vorne::report_export

#pragma once
// The report's rows as an XLSX workbook (libxlsxwriter): one sheet, a header row of the
// printed captions (bold, frozen, with an autofilter over the whole table), numbers as
// numbers in their columns' number formats (those of the printed page), and column widths
// that fit the longest text of each column.

#include <QString>

#include "report/export/rows.h"

namespace vorne::report_export {

// Writes the workbook to `path` (replacing a file there). Throws vorne::Exception naming the
// file when it cannot be written.
void writeXlsx(Rows &rows, const QString &path);

} // namespace vorne::report_export

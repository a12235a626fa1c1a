/*
 * Turns a forward-only row source into delimited text, collecting encoded lines in a buffer and
 * handing them to the device in blocks. The file variant runs the same writer over a QSaveFile, so
 * an exception raised while rows are read or written leaves before the commit and the target stays
 * as it was.
 */
#include "report/export/csv.h"

#include <QSaveFile>

#include "platform/core/exception.h"
#include "platform/core/value.h"

namespace vorne::report_export {

namespace {

QString quoted(QString field, QChar separator)
{
    if (field.contains(separator) || field.contains(QLatin1Char('"'))
        || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'))) {
        // Inner quotes are doubled before the outer pair is added, or the enclosing quotes would
        // be doubled too: a"b becomes "a""b".
        field.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

bool startsLikeFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-')
           || c == QLatin1Char('@') || c.unicode() < 0x20;
}

} // namespace

void writeCsv(Rows &rows, QIODevice &out, CsvDialect dialect)
{
    const bool spreadsheet = dialect == CsvDialect::Spreadsheet;
    const QChar separator = spreadsheet ? QLatin1Char(';') : QLatin1Char(',');
    const FormatSettings fs = spreadsheet ? FormatSettings::brazil() : FormatSettings::c();

    QByteArray bytes;
    if (spreadsheet)
        bytes += "\xEF\xBB\xBF";
    const auto flush = [&] {
        // A short write counts as a failure, as does the -1 that write returns on an error.
        if (out.write(bytes) != bytes.size())
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo CSV: %1").arg(out.errorString()));
        bytes.clear();
    };

    const std::vector<Column> &columns = rows.columns();
    QStringList fields;
    for (const Column &c : columns)
        fields << quoted(c.caption, separator);
    bytes += fields.join(separator).toUtf8() + "\r\n";

    std::vector<QVariant> values;
    while (rows.next(values)) {
        fields.clear();
        for (size_t i = 0; i < columns.size(); ++i) {
            QString text = displayText(values[i], QString(), fs);
            // Numbers are exempt, or -1,5 would turn into a text. The apostrophe goes in before
            // quoting so that it ends up inside the quotes.
            if (spreadsheet && !isNumber(values[i]) && startsLikeFormula(text))
                text.prepend(QLatin1Char('\''));
            fields << quoted(text, separator);
        }
        bytes += fields.join(separator).toUtf8() + "\r\n";
        // The shift binds tighter than the comparison, so the limit is 65536 bytes, tested after
        // whole lines.
        if (bytes.size() > 1 << 16)
            flush();
    }
    // Writes the remainder, which is just the header when there are no rows.
    flush();
}

void writeCsvFile(Rows &rows, const QString &path, CsvDialect dialect)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Não foi possível gravar %1: %2").arg(path, out.errorString()));
    writeCsv(rows, out, dialect);
    if (!out.commit())
        throw Exception(QStringLiteral("Não foi possível gravar %1: %2").arg(path, out.errorString()));
}

} // namespace vorne::report_export

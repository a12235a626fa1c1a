#pragma once
// The stock report's rows as a table for files: the printed columns (captions as the pages
// show them), read row by row from the report's own query, with the suggested order
// quantity as a last column when asked for.

#include <QString>
#include <QVariant>

#include <vector>

namespace vorne::db {
class Query;
}
namespace vorne::report {
class DataPipeline;
}

namespace vorne::report_export {

// Text: as it is. Code: a whole number. Quantity: a figure, shown in a workbook with the
// number format of its column on the printed page.
enum class ColumnKind { Text, Code, Quantity };

struct Column {
    QString caption;
    QString field; // the report query's column; SuggestionField for the suggestion
    ColumnKind kind;
    // Spreadsheet number format (codes "0"; figures as the layouts print them: quantities
    // "###,##0.000", the duration "#,0.00;-#,0.00;-" with a dash for zero).
    QString numberFormat = QString();
};

inline const QString SuggestionField = QStringLiteral("SUGESTAO_COMPRA");

// The printed columns in the page's order, the suggestion last when asked for.
std::vector<Column> reportColumns(bool withSuggestion);

// A table read forward, one row at a time.
class Rows {
public:
    virtual ~Rows() = default;
    virtual const std::vector<Column> &columns() const = 0;
    // The next row's values, one per column (null where there is none); false at the end.
    virtual bool next(std::vector<QVariant> &values) = 0;
};

// The rows of an open report query (either of the two statements), from its first row. A
// column the statement does not have (the warehouse of the family statement) is null.
class QueryRows : public Rows {
public:
    QueryRows(vorne::db::Query &query, bool withSuggestion);
    const std::vector<Column> &columns() const override { return m_columns; }
    bool next(std::vector<QVariant> &values) override;

private:
    vorne::db::Query &m_query;
    std::vector<Column> m_columns;
    std::vector<int> m_index; // query column of each column; -1: none or the suggestion
    bool m_started = false;
};

// The rows of a report's data pipeline (the preview's report: the pipeline over the report
// query), from its first row. Columns the pipeline does not have are null.
class PipelineRows : public Rows {
public:
    PipelineRows(vorne::report::DataPipeline &pipeline, bool withSuggestion);
    const std::vector<Column> &columns() const override { return m_columns; }
    bool next(std::vector<QVariant> &values) override;

private:
    vorne::report::DataPipeline &m_pipeline;
    std::vector<Column> m_columns;
    std::vector<bool> m_present; // per column: the pipeline has it (found on the first row)
    bool m_started = false;
};

} // namespace vorne::report_export

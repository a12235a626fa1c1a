#pragma once
// The report data pipeline over a query of "Data_Base": a layout reads the current row of
// the query by field name while the engine walks it with first, next and eof. The query is
// the caller's; it must be open while the report is generated. Over a forward-only query
// (Query::setForwardOnly) the rows stream: one is held at a time, and a second generation
// (first() once the rows have moved on) runs the statement again.

#include "platform/data_access/query.h"
#include "platform/report_engine/pipeline.h"

class TQueryPipeline final : public vorne::report::DataPipeline {
public:
    explicit TQueryPipeline(vorne::db::Query &query) : m_query(query) {}

    void first() override;
    void next() override;
    bool eof() const override;
    // SQL NULL gives a null QVariant; a column the query lacks raises the data-access error
    // that names it.
    QVariant fieldValue(const QString &name) const override;
    int fieldPosition(const QString &name) const override;
    QVariant fieldValueAt(int position) const override;

    vorne::db::Query &query() const { return m_query; }

private:
    vorne::db::Query &m_query;
};

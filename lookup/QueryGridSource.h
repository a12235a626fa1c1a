#pragma once
// The rows of a query as the rows of a grid: values read on demand from the open query,
// edits (check-box marks) kept in the query's local cache, which lives for one opening.

#include "platform/widgets/datagrid.h"

namespace vorne::db { class Query; }

class TQueryGridSource : public vorne::ui::GridRowSource {
public:
    explicit TQueryGridSource(vorne::db::Query *query) : m_query(query) {}
    vorne::db::Query *query() const { return m_query; }

    int rowCount() const override;
    int columnCount() const override;
    QVariant value(int row, int column) const override;
    void setValue(int row, int column, const QVariant &value) override;

private:
    vorne::db::Query *m_query;
};

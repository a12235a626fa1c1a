#pragma once
// Rows for the export tests: a handmade table, and the report query assembled and bound as
// the report window's run does, on the handmade ERP fixture.

#include <QDate>

#include "report/ParametrosRelatorio.h"
#include "report/export/rows.h"
#include "tests/support/erp_fixture.h"

namespace exporttest {

class TableRows : public vorne::report_export::Rows {
public:
    TableRows(std::vector<vorne::report_export::Column> columns, std::vector<std::vector<QVariant>> rows)
        : m_columns(std::move(columns)), m_rows(std::move(rows))
    {
    }
    const std::vector<vorne::report_export::Column> &columns() const override { return m_columns; }
    bool next(std::vector<QVariant> &values) override
    {
        if (m_next >= m_rows.size())
            return false;
        values = m_rows[m_next++];
        return true;
    }

private:
    std::vector<vorne::report_export::Column> m_columns;
    std::vector<std::vector<QVariant>> m_rows;
    size_t m_next = 0;
};

// Opens the material statement of the kind "Ambos" (every stock record of the fixture,
// ordered by warehouse, family, group and code) on `q`, for 2024-04-15 and three months.
inline void openBothKinds(vorne::db::Query &q)
{
    ParametrosRelatorio p;
    p.tipo = ParametrosRelatorio::Tipo::Ambos;
    p.dataFinal = QDate(2024, 4, 15);
    p.dataBase = QDate(2024, 4, 15);
    q.setText(p.textoSql());
    p.bind(q);
    q.open();
}

} // namespace exporttest

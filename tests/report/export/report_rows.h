#pragma once
// Rows for the export tests: a handmade table, and the report query assembled and bound as
// the report window's run does, on the handmade ERP fixture.

#include <QDate>

#include "report/U_Rel_Estoque_Novo_SQL.h"
#include "report/export/rows.h"
#include "tests/erp/driver_fixture.h"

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
    namespace sqlrel = U_Rel_Estoque_Novo_SQL;
    QStringList sql = sqlrel::Q_Relatorio;
    for (QString &line : sql) {
        line.replace(QStringLiteral(":ORDEM"), sqlrel::Ordem(true, QStringLiteral("CODIGO_MATERIAL")));
        line.replace(QStringLiteral("/*FILTRO*/"), sqlrel::FiltroAmbos);
    }
    q.setText(sql);
    for (const char *name : {"IGNORA_ZERO", "CODIGO_ALMOXARIFADO", "CODIGO_FAMILIA", "CODIGO_GRUPO",
                             "CODIGO_MATERIAL", "EMPRESA", "IDENTIFICACAO", "ID_ENDERECO_ALMOXARIFADO"})
        q.setParamFloat(QLatin1String(name), 0);
    q.setParamDate(QStringLiteral("DATA_INICIAL"), QDate(2024, 1, 15));
    q.setParamDate(QStringLiteral("DATA_FINAL"), QDate(2024, 4, 15));
    q.setParamDate(QStringLiteral("DATA_BASE"), QDate(2024, 4, 15));
    q.setParamText(QStringLiteral("FLAG"), QStringLiteral("T"));
    q.setParamFloat(QStringLiteral("MESES"), 3);
    q.setParamText(QStringLiteral("DURACAO"), QStringLiteral("D"));
    q.setParamText(QStringLiteral("X"), QStringLiteral("X"));
    q.setParamText(QStringLiteral("Y"), QStringLiteral("Y"));
    q.setParamText(QStringLiteral("Z"), QStringLiteral("Z"));
    q.setParamText(QStringLiteral("tipo"), QStringLiteral("D"));
    q.open();
}

} // namespace exporttest

/*
 * Holds the report's column list and fills one value per column for each row, from either a query
 * or a report pipeline. Both readers match columns to their source by field name, leave null what
 * the source lacks, and compute the suggestion last, from the values already placed in the row.
 * Each reader keeps a reference to its source and moves that source's own cursor, so the source
 * must outlive the reader and stay unmoved by others between calls.
 */
#include "report/export/rows.h"

#include "platform/core/exception.h"
#include "platform/data_access/query.h"
#include "platform/report_engine/pipeline.h"
#include "report/export/suggestion.h"

namespace vorne::report_export {

std::vector<Column> reportColumns(bool withSuggestion)
{
    using K = ColumnKind;
    const QString quantidade = QStringLiteral("#,##0.000");
    // The sections apply to positive, negative and zero figures in that order: -2.5 shows as -2.50
    // and 0 as a dash.
    const QString duracao = QStringLiteral("#,##0.00;-#,##0.00;\"-\"");
    const QString codigo = QStringLiteral("0");
    std::vector<Column> c = {
        {QStringLiteral("Almoxarifado"), QStringLiteral("DESCRICAO_ALMOXARIFADO"), K::Text},
        {QStringLiteral("Família"), QStringLiteral("DESCRICAO_FAMILIA"), K::Text},
        {QStringLiteral("Grupo"), QStringLiteral("DESCRICAO_GRUPO"), K::Text},
        {QStringLiteral("Código"), QStringLiteral("CODIGO_MATERIAL"), K::Code, codigo},
        {QStringLiteral("Material"), QStringLiteral("NOME"), K::Text},
        {QStringLiteral("Endereço"), QStringLiteral("DESCRICAO"), K::Text},
        {QStringLiteral("Mínimo"), QStringLiteral("ESTOQUE_MINIMO"), K::Quantity, quantidade},
        {QStringLiteral("Máximo"), QStringLiteral("ESTOQUE_MAXIMO"), K::Quantity, quantidade},
        {QStringLiteral("Atual"), QStringLiteral("ESTOQUE"), K::Quantity, quantidade},
        {QStringLiteral("Dif. Min."), QStringLiteral("QTDE_P_ESTOQUE_MINIMO"), K::Quantity, quantidade},
        {QStringLiteral("UND"), QStringLiteral("UND"), K::Text},
        {QStringLiteral("XYZ"), QStringLiteral("XYZ"), K::Text},
        {QStringLiteral("Ident."), QStringLiteral("CODIGO_IDENTIFICACAO"), K::Code, codigo},
        {QStringLiteral("Solicitada"), QStringLiteral("QUANTIDADE_SOLICITADA"), K::Quantity, quantidade},
        {QStringLiteral("à Receber"), QStringLiteral("QUANTIDADE_PENDENTE"), K::Quantity, quantidade},
        {QStringLiteral("Cons. Médio Mensal"), QStringLiteral("MEDIA_CONSUMO_MAXIMO"), K::Quantity, quantidade},
        {QStringLiteral("Duração"), QStringLiteral("DURACAO"), K::Quantity, duracao},
    };
    if (withSuggestion)
        c.push_back({QStringLiteral("Sugestão de Compra"), SuggestionField, K::Quantity, quantidade});
    return c;
}

// The suggestion column, from the row's own figures (every one of them is a column).
static void fillSuggestion(const std::vector<Column> &columns, std::vector<QVariant> &values)
{
    // Looks a figure up by field name in the row being filled; a name without a column gives null,
    // which suggestedOrder counts as 0.
    const auto value = [&](const char *name) {
        for (size_t j = 0; j < columns.size(); ++j)
            if (columns[j].field == QLatin1String(name))
                return values[j];
        return QVariant();
    };
    // Without a suggestion column nothing matches and the row stays as it is. The five figures are
    // passed by position, in the order StockPosition declares them, so swapping two would still
    // compile and give wrong quantities.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].field == SuggestionField)
            values[i] = suggestedOrder({value("ESTOQUE"), value("QUANTIDADE_PENDENTE"), value("QUANTIDADE_SOLICITADA"),
                                        value("ESTOQUE_MINIMO"), value("ESTOQUE_MAXIMO")});
}

QueryRows::QueryRows(vorne::db::Query &query, bool withSuggestion)
    : m_query(query), m_columns(reportColumns(withSuggestion))
{
    // Names are resolved once here, in step with m_columns, so that next() reads by number. It
    // takes a negative index as a column with nothing to read.
    for (const Column &c : m_columns)
        m_index.push_back(c.field == SuggestionField ? -1 : m_query.fieldIndex(c.field));
}

bool QueryRows::next(std::vector<QVariant> &values)
{
    // The cursor is placed on the first row by the first call, not by the constructor; later calls
    // step forward.
    if (!m_started) {
        m_started = true;
        m_query.first();
    } else {
        m_query.next();
    }
    if (m_query.eof() || m_query.isEmpty())
        return false;
    // Callers pass the same vector for each row, so it is reset to nulls first; otherwise a column
    // the query lacks could keep an older value.
    values.assign(m_columns.size(), QVariant());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_index[i] >= 0)
            values[i] = m_query.field(m_index[i]).asVariant();
    }
    fillSuggestion(m_columns, values);
    return true;
}

PipelineRows::PipelineRows(vorne::report::DataPipeline &pipeline, bool withSuggestion)
    : m_pipeline(pipeline), m_columns(reportColumns(withSuggestion))
{
}

bool PipelineRows::next(std::vector<QVariant> &values)
{
    // m_started stays false until the block below has run, because that block also needs to know
    // that this is the first row.
    if (!m_started) {
        m_pipeline.first();
    } else {
        m_pipeline.next();
    }
    if (m_pipeline.eof())
        return false;
    // A pipeline names no columns: which it has shows on the first row (it raises for the
    // others), once.
    const auto read = [&](const QString &name) -> QVariant {
        return m_pipeline.fieldValue(name);
    };
    if (!m_started) {
        m_started = true;
        for (const Column &c : m_columns) {
            bool present = c.field != SuggestionField;
            if (present) {
                try {
                    // The value is dropped; only whether the read raises matters. Exceptions of
                    // other types are not taken as a missing column and pass through to the
                    // caller.
                    read(c.field);
                } catch (const vorne::Exception &) {
                    present = false;
                }
            }
            m_present.push_back(present);
        }
    }
    values.assign(m_columns.size(), QVariant());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_present[i])
            values[i] = read(m_columns[i].field);
    }
    // Must follow the loop above, since the suggestion is worked out from the figures just read.
    fillSuggestion(m_columns, values);
    return true;
}

} // namespace vorne::report_export

/*
 * Keeps rows in memory behind a cursor that stops at the row count, and finds columns through an
 * upper-case name index; the base class's defaults leave readers with lookup by name.
 */
#include "pipeline.h"

#include "platform/core/exception.h"

namespace vorne::report {

DataPipeline::~DataPipeline() = default;

int DataPipeline::fieldPosition(const QString &) const
{
    return -1;
}

QVariant DataPipeline::fieldValueAt(int) const
{
    return {};
}

MemoryPipeline::MemoryPipeline(const QStringList &columns, QList<QVariantList> rows)
    : m_rows(std::move(rows))
{
    setColumns(columns);
}

void MemoryPipeline::setColumns(const QStringList &columns)
{
    m_columns = columns;
    m_index.clear();
    // Of two names that differ only in case, the later column wins.
    for (int i = 0; i < columns.size(); ++i)
        m_index.insert(columns.at(i).toUpper(), i);
}

void MemoryPipeline::addRow(const QVariantList &row)
{
    m_rows.append(row);
}

void MemoryPipeline::first()
{
    m_current = 0;
}

void MemoryPipeline::next()
{
    if (m_current < m_rows.size())
        ++m_current;
}

bool MemoryPipeline::eof() const
{
    return m_current >= m_rows.size();
}

QVariant MemoryPipeline::fieldValue(const QString &name) const
{
    // Looked up before the end check, so an unknown column throws even when there is no current
    // row.
    const auto it = m_index.constFind(name.toUpper());
    if (it == m_index.constEnd())
        throw Exception(QStringLiteral("Campo '%1' não encontrado").arg(name));
    if (eof())
        return {};
    const QVariantList &row = m_rows.at(m_current);
    // A row may be shorter than the column list: column 2 of a two-value row reads as null.
    return *it < row.size() ? row.at(*it) : QVariant();
}

} // namespace vorne::report

/*
 * Forwards the engine's row walking and field reads to one borrowed query, keeping no position of
 * its own, so moving that query elsewhere moves the report too.
 */
#include "data/QueryPipeline.h"

void TQueryPipeline::first()
{
    m_query.first();
}

void TQueryPipeline::next()
{
    m_query.next();
}

bool TQueryPipeline::eof() const
{
    // A closed query has no rows to print.
    return !m_query.isOpen() || m_query.eof();
}

QVariant TQueryPipeline::fieldValue(const QString &name) const
{
    return m_query.field(name).asVariant();
}

// fieldValueAt takes this same index, which spares a lookup by name.
int TQueryPipeline::fieldPosition(const QString &name) const
{
    return m_query.fieldIndex(name);
}

QVariant TQueryPipeline::fieldValueAt(int position) const
{
    return m_query.field(position).asVariant();
}

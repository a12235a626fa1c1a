#include "lookup/QueryGridSource.h"

#include "platform/data_access/query.h"

int TQueryGridSource::rowCount() const
{
    return m_query->isOpen() ? m_query->recordCount() : 0;
}

int TQueryGridSource::columnCount() const
{
    return m_query->isOpen() ? m_query->fieldCount() : 0;
}

QVariant TQueryGridSource::value(int row, int column) const
{
    return m_query->valueAt(row, column);
}

void TQueryGridSource::setValue(int row, int column, const QVariant &value)
{
    m_query->setValueAt(row, column, value);
}

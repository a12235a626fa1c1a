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
    // A grid may still paint while its query was closed by a failing search; it shows
    // nothing for rows that are gone.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QVariant();
    return m_query->valueAt(row, column);
}

void TQueryGridSource::setValue(int row, int column, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    m_query->setValueAt(row, column, value);
}

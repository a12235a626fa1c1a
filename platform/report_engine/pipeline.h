#pragma once
// A data pipeline hands the report one row at a time. The engine calls first() once, then
// reads the fields it prints from the current row and calls next() until eof(). The rows are
// printed in the order the pipeline delivers them, so rows of a group must be contiguous.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/report_engine/report_engine_export.h"

namespace vorne::report {

class VORNE_REPORT_EXPORT DataPipeline {
public:
    virtual ~DataPipeline();

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The value of a column of the current row; a null QVariant for SQL NULL. Throws
    // vorne::Exception for a column the pipeline does not have.
    virtual QVariant fieldValue(const QString &name) const = 0;
    // The same by position, for a reader that takes the same columns from every row: the
    // position of a column (-1 when not known here: fieldValue by name then answers or
    // raises), which holds until first() is called again; and the column at that position.
    virtual int fieldPosition(const QString &name) const;
    virtual QVariant fieldValueAt(int position) const;
};

// Rows held in memory; column names compare without regard to case.
class VORNE_REPORT_EXPORT MemoryPipeline : public DataPipeline {
public:
    MemoryPipeline() = default;
    MemoryPipeline(const QStringList &columns, QList<QVariantList> rows = {});

    void setColumns(const QStringList &columns);
    void addRow(const QVariantList &row);
    int rowCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; }

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant fieldValue(const QString &name) const override;

private:
    QStringList m_columns;
    QHash<QString, int> m_index;  // upper-case name -> column
    QList<QVariantList> m_rows;
    int m_current = 0;
};

} // namespace vorne::report

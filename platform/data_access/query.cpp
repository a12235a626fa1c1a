/*
 * Runs SQL text with named parameters on a database found by name, and walks the rows with a
 * current position and begin and end flags. Setting the text collects its parameter names; open()
 * and execute() translate it, gather the bound values in the statement's order and run it. A plain
 * open() loads the whole result into memory and can move both ways, while a forward-only one holds
 * a single row and pulls the next from a cursor. Changing the text, database name or mode closes
 * the query first. Field converts one cell to the type the caller asks for.
 */
#include "platform/data_access/query.h"

#include <cmath>

#include "platform/core/exception.h"
#include "platform/core/value.h"
#include "platform/data_access/connection_p.h"
#include "platform/data_access/database.h"

namespace vorne::db {

// ---- Field ---------------------------------------------------------------------------------

bool Field::isNull() const { return !m_value.isValid() || m_value.isNull(); }

// Null reads as 0, so a caller that must tell the two apart asks isNull() first. Text that is no
// number, a value out of range and a wrong type each throw their own message.
qint64 Field::asInteger() const
{
    const Reading<qint64> r = integerFrom(m_value);
    switch (r.status) {
    case ReadStatus::Ok: return r.value;
    case ReadStatus::Null: return 0;
    case ReadStatus::BadText:
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(m_value.toString().trimmed()));
    case ReadStatus::OutOfRange:
        throw ConvertError(QStringLiteral("'%1' is out of the range of an integer value").arg(databaseText(m_value)));
    case ReadStatus::WrongType: break;
    }
    throw ConvertError(QStringLiteral("Field '%1' cannot be read as an integer").arg(m_name));
}

double Field::asFloat() const
{
    const Reading<double> r = numberFrom(m_value);
    switch (r.status) {
    case ReadStatus::Ok: return r.value;
    case ReadStatus::Null: return 0;
    case ReadStatus::BadText:
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(m_value.toString().trimmed()));
    // Both cases leave the switch for the general error below it.
    case ReadStatus::OutOfRange:
    case ReadStatus::WrongType: break;
    }
    throw ConvertError(QStringLiteral("Field '%1' cannot be read as a number").arg(m_name));
}

QString Field::asString() const
{
    return databaseText(m_value);
}

QDateTime Field::asDateTime() const
{
    // A number in a date field is a day number, as the classic fields read it.
    if (isNumber(m_value))
        return fromDays(m_value.toDouble());
    // Only values that are not numbers get here; null gives an invalid QDateTime instead of an
    // error.
    const Reading<QDateTime> r = dateFrom(m_value);
    switch (r.status) {
    case ReadStatus::Ok: return r.value;
    case ReadStatus::Null: return QDateTime();
    case ReadStatus::BadText:
        throw ConvertError(QStringLiteral("'%1' is not a valid date and time").arg(m_value.toString()));
    case ReadStatus::OutOfRange:
    case ReadStatus::WrongType: break;
    }
    throw ConvertError(QStringLiteral("Field '%1' cannot be read as a date").arg(m_name));
}

QByteArray Field::asBytes() const
{
    if (isNull())
        return QByteArray();
    // A blob is returned byte for byte; any other type goes through its database text, encoded as
    // UTF-8.
    if (m_value.typeId() == QMetaType::QByteArray)
        return m_value.toByteArray();
    return asString().toUtf8();
}

// ---- Query ---------------------------------------------------------------------------------

Query::Query(const QString &databaseName) : m_databaseName(databaseName) {}

Query::~Query() { detachFromDatabase(); }

// Unregisters from the database recorded at open(), not from one looked up again by name. Clearing
// the pointer makes a second call harmless, as when the destructor follows close().
void Query::detachFromDatabase()
{
    if (m_registeredOn)
        m_registeredOn->unregisterQuery(this);
    m_registeredOn = nullptr;
}

void Query::setDatabaseName(const QString &name)
{
    close();
    m_databaseName = name;
}

// The name is resolved at each call, so a query can be created before its database exists; the
// error comes only when it is used.
Database &Query::database() const
{
    Database *db = Database::find(m_databaseName);
    if (!db)
        throw DatabaseError(QStringLiteral("Database '%1' not found: no connection of that name exists").arg(m_databaseName));
    return *db;
}

void Query::setText(const QStringList &lines)
{
    close();
    m_lines = lines;
    reparse();
}

void Query::setText(const QString &text)
{
    // Splitting at the line feed and dropping a trailing carriage return makes both line ending
    // styles give the same lines.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    setText(lines);
}

void Query::addLine(const QString &line)
{
    close();
    m_lines.append(line);
    reparse();
}

void Query::clearText() { setText(QStringList()); }

// Rebuilds the parameter list from the current text. A name that is still present keeps its value
// and bound flag, matched without regard to case; a name no longer in the text loses its value.
void Query::reparse()
{
    std::vector<Param> fresh;
    for (const QString &name : SqlTranslator::parameterNames(sql())) {
        Param p;
        p.name = name;
        if (const Param *old = findParam(name)) {
            p.value = old->value;
            p.bound = old->bound;
        }
        fresh.push_back(std::move(p));
    }
    // Replaced only after the loop, because findParam() reads the old list while the new one is
    // being built.
    m_params = std::move(fresh);
}

QStringList Query::paramNames() const
{
    QStringList out;
    for (const Param &p : m_params)
        out.append(p.name);
    return out;
}

Query::Param *Query::findParam(const QString &name)
{
    for (Param &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const Query::Param *Query::findParam(const QString &name) const
{
    for (const Param &p : m_params)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

Query::Param &Query::requireParam(const QString &name)
{
    Param *p = findParam(name);
    if (!p)
        throw DatabaseError(QStringLiteral("Parameter '%1' not found: the statement has no :%1").arg(name));
    return *p;
}

bool Query::hasParam(const QString &name) const { return findParam(name) != nullptr; }

void Query::setParam(const QString &name, const QVariant &value)
{
    Param &p = requireParam(name);
    p.value = value;
    // Binding null counts as binding: boundValues() accepts a null that was set and refuses a
    // parameter that was never set.
    p.bound = true;
}

void Query::setParamFloat(const QString &name, double value) { setParam(name, QVariant(value)); }
void Query::setParamInteger(const QString &name, qint64 value) { setParam(name, QVariant(qlonglong(value))); }
void Query::setParamText(const QString &name, const QString &value) { setParam(name, QVariant(value)); }
void Query::setParamDate(const QString &name, const QDate &value)
{
    // An invalid date is bound as null, so an empty date does not reach the statement as a broken
    // value.
    setParam(name, value.isValid() ? QVariant(value) : QVariant());
}
void Query::setParamDateTime(const QString &name, const QDateTime &value)
{
    setParam(name, value.isValid() ? QVariant(value) : QVariant());
}
void Query::setParamNull(const QString &name) { setParam(name, QVariant()); }

// An unknown name gives an invalid QVariant, the same as a null or unset one; hasParam() and
// isParamBound() tell them apart.
QVariant Query::paramValue(const QString &name) const
{
    const Param *p = findParam(name);
    return p ? p->value : QVariant();
}

bool Query::isParamBound(const QString &name) const
{
    const Param *p = findParam(name);
    return p && p->bound;
}

// The names stay but count as unbound, so the next run throws until each parameter the statement
// uses is set again.
void Query::clearParams()
{
    for (Param &p : m_params) {
        p.value = QVariant();
        p.bound = false;
    }
}

// Gives one value per entry of the list, in its order, because the statement takes them by
// position. For names B, A with A=1 and B=2 the result is 2, 1.
QVariantList Query::boundValues(const QStringList &upperNames) const
{
    QVariantList values;
    values.reserve(upperNames.size());
    for (const QString &name : upperNames) {
        const Param *p = findParam(name);
        if (!p || !p->bound)
            throw DatabaseError(QStringLiteral("No value for parameter '%1'").arg(p ? p->name : name));
        values.append(p->value);
    }
    return values;
}

void Query::setForwardOnly(bool on)
{
    close();
    m_forwardOnly = on;
}

// Starts the statement and reads its first row ahead, so m_eof is right before the first next().
// m_rows then holds one row, or none for an empty result, and m_row stays 0 or -1. first() also
// comes here to start again, using the parameter values set at that moment.
void Query::openCursor()
{
    Connection &c = database().connection();
    const auto statement = c.translate(sql());
    if (!statement->returnsRows)
        throw DatabaseError(QStringLiteral("The statement returns no rows: run it with execute"));
    m_cursor.reset();
    m_rows.clear();
    m_cursor = c.openCursor(*statement, boundValues(statement->paramNames));
    m_fieldNames = m_cursor->names();
    QVariantList row;
    if (m_cursor->next(row))
        m_rows.push_back(std::move(row));
    m_sortedFirst = m_cursor->sortedFirst();
    m_position = 0;
    m_row = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void Query::requireRandomAccess(const char *what) const
{
    if (m_forwardOnly)
        throw DatabaseError(QStringLiteral("%1 is not possible on a query read forward only").arg(QLatin1String(what)));
}

// Does nothing when already open, so new parameter values need a close() first. Registration comes
// last: an open that throws leaves nothing registered with the database.
void Query::open()
{
    if (m_open)
        return;
    Database &db = database();
    if (m_forwardOnly) {
        openCursor();
        m_open = true;
        db.registerQuery(this);
        m_registeredOn = &db;
        return;
    }
    Connection &c = db.connection();
    const auto statement = c.translate(sql());
    if (!statement->returnsRows)
        throw DatabaseError(QStringLiteral("The statement returns no rows: run it with execute"));
    const QVariantList values = boundValues(statement->paramNames);
    ResultSet rs;
    c.run(*statement, values, &rs);
    m_fieldNames = std::move(rs.names);
    m_rows = std::move(rs.rows);
    m_open = true;
    m_row = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    db.registerQuery(this);
    m_registeredOn = &db;
}

void Query::execute()
{
    close();
    Database &db = database();
    Connection &c = db.connection();
    const auto statement = c.translate(sql());
    const QVariantList values = boundValues(statement->paramNames);
    // The null result means no rows are kept, and the query stays closed afterwards.
    c.run(*statement, values, nullptr);
}

// Drops the rows and the cursor but keeps the text and the parameters, so open() can run the same
// statement again. A closed query reports both beginning and end.
void Query::close()
{
    detachFromDatabase();
    m_cursor.reset();
    m_position = 0;
    m_open = false;
    m_fieldNames.clear();
    m_rows.clear();
    m_row = -1;
    m_eof = true;
    m_bof = true;
}

int Query::fieldCount() const { return int(m_fieldNames.size()); }

QStringList Query::fieldNames() const { return m_fieldNames; }

// Returns the first match when two columns share a name, and -1 when there is none.
int Query::fieldIndex(const QString &name) const
{
    // Reports read every printed field of every row by name: names of another length never
    // match (case folding keeps the length), and the exact spelling is the usual one.
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        const QString &f = m_fieldNames[i];
        if (f.size() == name.size() && (f == name || f.compare(name, Qt::CaseInsensitive) == 0))
            return i;
    }
    return -1;
}

Field Query::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return field(i);
}

Field Query::field(int index) const
{
    if (index < 0 || index >= m_fieldNames.size())
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    // Without a current row the field exists but is null, so reading an empty result does not
    // throw; a wrong index still does.
    if (m_row < 0 || m_row >= int(m_rows.size()))
        return Field(m_fieldNames[index], QVariant());
    return Field(m_fieldNames[index], m_rows[m_row][index]);
}

void Query::first()
{
    if (m_forwardOnly) {
        // Back to the start only by running the statement again.
        if (m_open && (m_position > 0 || m_eof))
            openCursor();
        return;
    }
    m_row = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
}

void Query::next()
{
    if (m_forwardOnly) {
        QVariantList row;
        if (m_cursor && m_cursor->next(row)) {
            // The new row overwrites the only one held, so m_row remains 0 while m_position counts
            // the steps taken.
            m_rows.front() = std::move(row);
            ++m_position;
            m_bof = false;
        } else {
            // The row read last stays in m_rows, so its fields can still be read at the end;
            // further calls just come back here.
            m_cursor.reset();
            m_eof = true;
        }
        return;
    }
    if (m_row + 1 < int(m_rows.size())) {
        ++m_row;
        m_bof = false;
    } else {
        // The position does not pass the last row. With 3 rows, next() goes from 0 to 1 to 2, and
        // the following call leaves m_row at 2 and sets only m_eof.
        m_eof = true;
    }
}

void Query::prior()
{
    requireRandomAccess("prior");
    if (m_row > 0) {
        --m_row;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void Query::last()
{
    requireRandomAccess("last");
    // Gives -1 for an empty result, the value that means no current row.
    m_row = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
}

// Changes only the row in memory and sends nothing to the database. On a forward-only query the
// change is gone at the next row.
void Query::setFieldValue(const QString &name, const QVariant &value)
{
    if (!m_open || m_row < 0)
        throw DatabaseError(QStringLiteral("Cannot edit a row: the query is closed or has no current row"));
    const int i = fieldIndex(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    m_rows[m_row][i] = value;
}

// Rows count from 0. Both flags are cleared even on the first or last row, unlike first() and
// last(), which set them.
void Query::setRecNo(int row)
{
    requireRandomAccess("setRecNo");
    if (row < 0 || row >= int(m_rows.size()))
        throw DatabaseError(QStringLiteral("Row %1 out of range (the query has %2 rows)").arg(row).arg(m_rows.size()));
    m_row = row;
    m_bof = false;
    m_eof = false;
}

// Reads a cell without moving the current row. It needs the whole result in memory, which a
// forward-only query does not keep.
QVariant Query::valueAt(int row, int column) const
{
    requireRandomAccess("valueAt");
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_fieldNames.size())
        throw DatabaseError(QStringLiteral("Cell %1, %2 out of range").arg(row).arg(column));
    return m_rows[row][column];
}

void Query::setValueAt(int row, int column, const QVariant &value)
{
    requireRandomAccess("setValueAt");
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_fieldNames.size())
        throw DatabaseError(QStringLiteral("Cell %1, %2 out of range").arg(row).arg(column));
    m_rows[row][column] = value;
}

} // namespace vorne::db

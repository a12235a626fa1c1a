#pragma once
// The query object: a statement in the Oracle dialect run on a named Database.
//
// Typical use, as the system writes it:
//   vorne::db::Query q("Data_Base");
//   q.setText({"select RAZAO_SOCIAL NOME from VORNE_FIS.EMPRESA",
//              "WHERE Codigo_Empresa=:empresa"});
//   q.setParamFloat("empresa", 1);
//   q.open();
//   QString nome = q.field("NOME").asString();
//
// Statement text is a list of lines, joined with line breaks when run. Changing the text
// closes the query and reads its parameter names again (":NAME", ":1"; names compared
// without case; quoted texts, quoted names, comments and "::" are skipped); parameters whose
// names remain keep their values. A name that occurs several times is one parameter.
// Binding a name that is not in the statement is a DatabaseError; opening or executing with
// a parameter left unbound is a DatabaseError naming it. An empty text bound is NULL, as on
// Oracle.
//
// open() runs a query and reads all its rows at once; the rows live until close(). Field
// values read the current row. setFieldValue() edits the current row in a local cache that
// lives for one opening and is never written to the database.
// A forward-only query (setForwardOnly) reads its rows as next() asks for them and holds only
// the current one, for a report that walks a large result once: first() on a query already
// moved runs the statement again, and prior(), last(), setRecNo() and valueAt() are errors.
// execute() runs a statement that returns no rows: DML, an anonymous block
// "BEGIN ... END;", or "SET ROLE ...".
// A query whose database is closed makes it open its own connection.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/data_access/export.h"

namespace vorne::db {

class Database;
class Cursor;

// One value of the current row. A snapshot: it does not follow the query to another row.
class VORNE_DB_EXPORT Field {
public:
    Field() = default;
    Field(QString name, QVariant value) : m_name(std::move(name)), m_value(std::move(value)) {}

    const QString &name() const { return m_name; }
    bool isNull() const;
    // Numbers round to the nearest integer; a text must hold a number (else ConvertError);
    // null reads as 0.
    qint64 asInteger() const;
    double asFloat() const;
    // Numbers in their shortest decimal form with "." ("10", "2.5"); dates as
    // "yyyy-MM-dd hh:mm:ss"; null reads as empty.
    QString asString() const;
    // From a date value or a text "YYYY-MM-DD[ HH:MM:SS]"; null reads as an invalid
    // QDateTime; other texts raise ConvertError.
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    // null (invalid QVariant), qlonglong, double, QString, QDateTime (columns declared DATE)
    // or QByteArray.
    QVariant asVariant() const { return m_value; }

private:
    QString m_name;
    QVariant m_value;
};

class VORNE_DB_EXPORT Query {
public:
    explicit Query(const QString &databaseName = QStringLiteral("Data_Base"));
    ~Query();

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &name); // closes the query

    // Statement text.
    QStringList text() const { return m_lines; }
    void setText(const QStringList &lines);
    void setText(const QString &text); // split at line breaks
    void addLine(const QString &line);
    void clearText();
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }

    // Parameters, in order of first occurrence, as written in the text (":empresa" -> "empresa").
    QStringList paramNames() const;
    bool hasParam(const QString &name) const;
    void setParamFloat(const QString &name, double value);
    void setParamInteger(const QString &name, qint64 value);
    void setParamText(const QString &name, const QString &value);
    void setParamDate(const QString &name, const QDate &value); // bound as "YYYY-MM-DD 00:00:00"
    void setParamDateTime(const QString &name, const QDateTime &value);
    void setParamNull(const QString &name);
    // Any of the above by variant type (invalid or null variant: NULL).
    void setParam(const QString &name, const QVariant &value);
    QVariant paramValue(const QString &name) const;
    bool isParamBound(const QString &name) const;
    // Marks every parameter unbound.
    void clearParams();

    // Reading forward only (see above); changing it closes the query. Off by default.
    void setForwardOnly(bool on);
    bool isForwardOnly() const { return m_forwardOnly; }
    // Forward-only and open: whether the database had to sort the whole result before its
    // first row (no index delivers the rows in the statement's order), so that the first row
    // cost as much as all of them.
    bool sortedBeforeFirstRow() const { return m_sortedFirst; }

    // Runs the query and reads its rows (forward-only: its first row); the current row is the
    // first. No-op when open.
    void open();
    // Runs a statement that returns no rows (closes the query first).
    void execute();
    // Drops the rows and the local edits.
    void close();
    bool isOpen() const { return m_open; }

    // Rows of the open query.
    int fieldCount() const;
    QStringList fieldNames() const;
    // Field of the current row by name (without case) or index. An unknown name is a
    // DatabaseError "Field 'X' not found"; reading with no current row gives null values.
    Field field(const QString &name) const;
    Field field(int index) const;
    int fieldIndex(const QString &name) const; // -1 when missing
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_rows.empty(); }
    // Forward-only: the rows read so far.
    int recordCount() const { return m_forwardOnly ? m_position + (m_rows.empty() ? 0 : 1) : int(m_rows.size()); }
    int recNo() const { return m_forwardOnly ? (m_rows.empty() ? -1 : m_position) : m_row; } // 0-based; -1 when empty

    // Makes `row` (0-based) the current row; out of range is a DatabaseError.
    void setRecNo(int row);

    // Edits the current row in the local cache (never written to the database).
    void setFieldValue(const QString &name, const QVariant &value);

    // Any row without moving (for grid models): the value of row `row`, column `column`, as
    // Field::asVariant reads it, and its edit in the local cache. Out of range: DatabaseError.
    QVariant valueAt(int row, int column) const;
    void setValueAt(int row, int column, const QVariant &value);

    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

private:
    friend class Database;
    struct Param {
        QString name; // as first written
        QVariant value;
        bool bound = false;
    };
    Database &database() const;
    Param *findParam(const QString &name);
    const Param *findParam(const QString &name) const;
    Param &requireParam(const QString &name);
    void reparse();
    QVariantList boundValues(const QStringList &upperNames) const;
    void detachFromDatabase();
    void openCursor();
    void requireRandomAccess(const char *what) const;

    QString m_databaseName;
    Database *m_registeredOn = nullptr;
    QStringList m_lines;
    std::vector<Param> m_params;
    bool m_open = false;
    bool m_forwardOnly = false;
    std::unique_ptr<Cursor> m_cursor; // forward-only: the statement being read, until its end
    int m_position = 0;               // forward-only: rows passed before the current one
    bool m_sortedFirst = false;
    QStringList m_fieldNames;
    std::vector<QVariantList> m_rows;
    int m_row = -1;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace vorne::db

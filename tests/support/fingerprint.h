#pragma once
// A digest of every row of every table of the attached ERP schemas, read straight from SQLite,
// so that a test can say "no row of the database changed" after a statement failed or was
// rolled back. Reads with SQLite's own API, never through the driver under test.

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <sqlite3.h>
#include <string>

namespace erptest {

// Hex text (readable in a test's failure message).
inline std::string databaseFingerprint(sqlite3 *db)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    auto rows = [&](const QByteArray &sql, auto &&each) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            hash.addData(QByteArrayView("<unreadable>"));
            hash.addData(QByteArrayView(sqlite3_errmsg(db)));
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            each(st);
        sqlite3_finalize(st);
    };
    QStringList tables;
    for (const char *schema : {"VORNE", "VORNE_MAT", "VORNE_FIS"})
        rows(QByteArray("SELECT name FROM ") + schema + ".sqlite_schema WHERE type = 'table' ORDER BY name",
             [&](sqlite3_stmt *st) {
                 tables << QString::fromLatin1(schema) + QLatin1Char('.')
                         + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
             });
    for (const QString &table : tables) {
        hash.addData(table.toUtf8());
        // The row order of a table without ORDER BY is the rowid order of an unchanged table.
        rows("SELECT * FROM " + table.toUtf8(), [&](sqlite3_stmt *st) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const int type = sqlite3_column_type(st, c);
                hash.addData(QByteArrayView(reinterpret_cast<const char *>(&type), sizeof type));
                const void *blob = sqlite3_column_blob(st, c);
                hash.addData(QByteArrayView(static_cast<const char *>(blob), sqlite3_column_bytes(st, c)));
            }
        });
    }
    return hash.result().toHex().toStdString();
}

} // namespace erptest

#include <QDateTime>
#include <QLocale>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <vector>

namespace erptest {

// The tables of the attached ERP schemas with their columns, as SQLite has them.
struct TableColumns {
    QString table; // SCHEMA.TABLE
    QStringList columns;
};
inline std::vector<TableColumns> erpTables(sqlite3 *db)
{
    std::vector<TableColumns> out;
    auto texts = [&](const QByteArray &sql) {
        QStringList values;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return values;
    };
    for (const char *schema : {"VORNE", "VORNE_MAT", "VORNE_FIS"})
        for (const QString &t : texts(QByteArray("SELECT name FROM ") + schema
                                      + ".sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"))
            out.push_back({QString::fromLatin1(schema) + QLatin1Char('.') + t,
                           texts("SELECT name FROM pragma_table_info('" + t.toUtf8() + "', '" + schema + "')")});
    return out;
}

// A value as text that reads the same whichever backend gave it: whole numbers without a
// decimal part, other numbers in their shortest form, dates as the database's date text,
// bytes in hex.
inline QString portableValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("\\N");
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QByteArray:
        return QStringLiteral("x") + QString::fromLatin1(v.toByteArray().toHex());
    default:
        return v.toString();
    }
}

// A digest of the rows of the tables, in any order, read by `rows` (the rows of one table,
// each as values); columns named in `skip` ("SCHEMA.TABLE.COLUMN") are left out.
inline std::string portableFingerprint(const std::vector<TableColumns> &tables, const QStringList &skip,
                                       const std::function<QList<QVariantList>(const QString &table, const QStringList &columns)> &rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const TableColumns &t : tables) {
        QStringList columns;
        for (const QString &c : t.columns)
            if (!skip.contains(t.table + QLatin1Char('.') + c))
                columns << c;
        QStringList lines;
        for (const QVariantList &row : rows(t.table, columns)) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << portableValue(v);
            lines << cells.join(QLatin1Char('\x1f'));
        }
        std::sort(lines.begin(), lines.end());
        hash.addData(t.table.toUtf8());
        hash.addData(QByteArrayView("\n"));
        hash.addData(lines.join(QLatin1Char('\n')).toUtf8());
    }
    return hash.result().toHex().toStdString();
}

// The rows of a table read with SQLite's own API, each value as the type SQLite stored.
inline QList<QVariantList> sqliteRows(sqlite3 *db, const QString &table, const QStringList &columns)
{
    QList<QVariantList> out;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = "SELECT " + columns.join(QLatin1String(", ")).toUtf8() + " FROM " + table.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return {{QVariant(QStringLiteral("<unreadable>"))}};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL: row << QVariant(); break;
            case SQLITE_INTEGER: row << QVariant(qlonglong(sqlite3_column_int64(st, c))); break;
            case SQLITE_FLOAT: row << QVariant(sqlite3_column_double(st, c)); break;
            case SQLITE_BLOB:
                row << QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                break;
            default: row << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))));
            }
        }
        out << row;
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace erptest

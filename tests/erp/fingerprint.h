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

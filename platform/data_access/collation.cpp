// The linguistic sort of a Brazilian Oracle session (NLS_SORT of Brazilian Portuguese, a
// West-European sort): letters first, then accents, then case, so "Álcool" sorts with the
// A's and "arroz" before "Zinco". ICU's collator for pt_BR at tertiary strength orders texts
// that way. The translator applies it to ORDER BY terms of text; comparisons (=, <, LIKE)
// stay binary, as NLS_COMP=BINARY keeps them on Oracle.

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <unicode/ucol.h>

#include <QHash>
#include <mutex>

#include "platform/data_access/connection_p.h"

namespace vorne::db {

namespace {

int compareBytes(int aSize, const void *a, int bSize, const void *b)
{
    const int n = std::min(aSize, bSize);
    const int c = n ? std::memcmp(a, b, size_t(n)) : 0;
    return c ? c : aSize - bSize;
}

// Texts the collator holds equal (a letter with its accent composed or written apart, an
// ignorable character) are ordered by their bytes, i.e. by code point, as PostgreSQL's
// deterministic "pt-BR-x-icu" breaks the same ties: the order is total and one on both.
int compareTexts(void *collator, int aSize, const void *a, int bSize, const void *b)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(static_cast<UCollator *>(collator), static_cast<const char *>(a),
                                                aSize, static_cast<const char *>(b), bSize, &status);
    if (U_FAILURE(status) || r == UCOL_EQUAL) // not UTF-8, or a tie: the bytes decide
        return compareBytes(aSize, a, bSize, b);
    return int(r);
}

void closeCollator(void *collator) { ucol_close(static_cast<UCollator *>(collator)); }

std::mutex g_columnsMutex;
// Column name (upper case) -> whether some table declares it a text, over every database any
// connection of the process opened.
QHash<QString, bool> g_columnHoldsText;
// Column name (upper case) -> the kind of value every table that has it declares; Unknown
// where tables disagree. The PostgreSQL text needs it where its operators depend on types.
QHash<QString, ValueKind> g_columnKind;

ValueKind declaredKind(const QString &type)
{
    const QString t = type.toUpper();
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return ValueKind::Text;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIMESTAMP")))
        return ValueKind::Date;
    if (t.contains(QLatin1String("INT")) || t.contains(QLatin1String("NUM")) || t.contains(QLatin1String("DEC"))
        || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return ValueKind::Number;
    return ValueKind::Unknown;
}

void noteKind(const QString &column, ValueKind kind, bool *changed)
{
    auto known = g_columnKind.find(column);
    if (known == g_columnKind.end()) {
        g_columnKind.insert(column, kind);
        *changed = true;
    } else if (*known != kind && *known != ValueKind::Unknown) {
        *known = ValueKind::Unknown;
        *changed = true;
    }
}

// SQLite's affinity rules: a declared type with CHAR, CLOB or TEXT holds texts; NUMBER,
// INTEGER, DATE (our dates are fixed-width texts, ordered alike either way) do not.
bool declaresText(const QString &type)
{
    const QString t = type.toUpper();
    if (t.contains(QLatin1String("INT")))
        return false;
    return t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT"));
}

} // namespace

void learnColumnTypes(const QList<QPair<QString, QString>> &columns)
{
    bool changed = false;
    {
        std::lock_guard lock(g_columnsMutex);
        for (const auto &[name, type] : columns)
            noteKind(name.toUpper(), declaredKind(type), &changed);
    }
    if (changed)
        SqlTranslator::clearCache();
}

ValueKind columnKind(const QString &column)
{
    std::lock_guard lock(g_columnsMutex);
    return g_columnKind.value(column.toUpper(), ValueKind::Unknown);
}

void learnColumnTypes(sqlite3 *db)
{
    QList<QPair<QString, QString>> declared;
    QHash<QString, bool> found;
    for (const QString &schema : sqlite::schemaNames()) {
        if (!sqlite3_db_filename(db, schema.toUtf8().constData()))
            continue;
        // The schema name is one of ours, not outside input.
        sqlite::Statement st(db, QStringLiteral("SELECT UPPER(p.name), p.type FROM \"%1\".sqlite_schema m, "
                                                "pragma_table_info(m.name, '%1') p WHERE m.type = 'table'")
                                     .arg(schema));
        while (st.step()) {
            bool &text = found[st.text(0)];
            text = text || declaresText(st.text(1));
            declared.append({st.text(0), st.text(1)});
        }
    }
    bool changed = false;
    {
        std::lock_guard lock(g_columnsMutex);
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            auto known = g_columnHoldsText.find(it.key());
            if (known == g_columnHoldsText.end()) {
                g_columnHoldsText.insert(it.key(), it.value());
                changed = true;
            } else if (it.value() && !*known) {
                *known = true;
                changed = true;
            }
        }
    }
    // Texts translated before the names were known sort every key as a text.
    if (changed)
        SqlTranslator::clearCache();
    learnColumnTypes(declared);
}

bool sortsAsText(const QString &column)
{
    std::lock_guard lock(g_columnsMutex);
    const auto it = g_columnHoldsText.constFind(column.toUpper());
    return it == g_columnHoldsText.constEnd() || *it;
}

void registerCollation(sqlite3 *db)
{
    UErrorCode status = U_ZERO_ERROR;
    // One collator per connection: a connection runs on one thread at a time, a collator
    // must not be shared between threads.
    UCollator *collator = ucol_open("pt_BR", &status);
    if (U_FAILURE(status) || !collator)
        throw DatabaseError(QStringLiteral("ORA-12705: the linguistic sort for pt_BR cannot be loaded (ICU: %1)")
                                .arg(QString::fromLatin1(u_errorName(status))),
            12705);
    ucol_setStrength(collator, UCOL_TERTIARY);
    const int rc = sqlite3_create_collation_v2(db, kNlsCollation, SQLITE_UTF8, collator, compareTexts, closeCollator);
    if (rc != SQLITE_OK) {
        ucol_close(collator);
        sqlite::throwError(db, rc);
    }
}

} // namespace vorne::db

// Test routine module: a few functions and procedures with documented results, a logon
// check (user ANA, password "segredo-1") and a role check (VORNE_USER, password "papel-2").

#include <sqlite3.h>

#include "platform/data_access/error.h"
#include "platform/data_access/routines.h"

using vorne::db::DatabaseError;
using vorne::db::RoutineContext;

extern "C" __attribute__((visibility("default"))) void vorne_register_routines(vorne::db::RoutineCatalog &catalog)
{
    // SOMA(a, b) = a + b
    catalog.addFunction(QStringLiteral("TESTE.SOMA"), 2, 2, [](RoutineContext &, const QVariantList &a) {
        return QVariant(a[0].toDouble() + a[1].toDouble());
    });
    // AGORA: a fixed moment, callable without parentheses
    catalog.addFunction(QStringLiteral("teste.pkg.agora"), 0, 0,
        [](RoutineContext &, const QVariantList &) { return QVariant(QStringLiteral("2024-01-02 03:04:05")); });
    catalog.addFunction(QStringLiteral("TESTE.PKG.GET_EMPRESA"), 0, 0,
        [](RoutineContext &ctx, const QVariantList &) { return ctx.sessionValue(QStringLiteral("EMPRESA")); });
    catalog.addProcedure(QStringLiteral("TESTE.PKG.SET_EMPRESA"), 1, 1, [](RoutineContext &ctx, const QVariantList &a) {
        ctx.setSessionValue(QStringLiteral("EMPRESA"), a[0]);
    });
    // ESTOQUE(material, almoxarifado, momento): the stock is material * 10 + almoxarifado;
    // a moment that is not a date text is refused (dates reach routines as text).
    catalog.addFunction(QStringLiteral("TESTE.ESTOQUE"), 3, 3, [](RoutineContext &, const QVariantList &a) {
        if (a[2].toString().size() != 19)
            throw DatabaseError(QStringLiteral("ORA-20002: momento invalido"), 20002);
        return QVariant(a[0].toLongLong() * 10 + a[1].toLongLong());
    });
    // REGISTRA(texto): appends a row to VORNE.LOG through the connection's own SQLite handle
    catalog.addProcedure(QStringLiteral("TESTE.REGISTRA"), 1, 1, [](RoutineContext &ctx, const QVariantList &a) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(ctx.sqlite(), "INSERT INTO VORNE.LOG(TEXTO) VALUES (?1)", -1, &st, nullptr);
        const QByteArray t = a[0].toString().toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw DatabaseError(QStringLiteral("ORA-20003: log"), 20003);
    });
    // CONTA: counts its own calls on the connection (1, 2, 3...)
    catalog.addFunction(QStringLiteral("TESTE.CONTA"), 0, 0, [](RoutineContext &ctx, const QVariantList &) {
        const qlonglong n = ctx.sessionValue(QStringLiteral("CONTA")).toLongLong() + 1;
        ctx.setSessionValue(QStringLiteral("CONTA"), n);
        return QVariant(n);
    });
    catalog.addFunction(QStringLiteral("TESTE.FALHA"), 0, 0, [](RoutineContext &, const QVariantList &) -> QVariant {
        throw DatabaseError(QStringLiteral("ORA-20001: falha de teste"), 20001);
    });
    catalog.addProcedure(QStringLiteral("TESTE.FALHA_P"), 0, 0, [](RoutineContext &, const QVariantList &) {
        throw DatabaseError(QStringLiteral("ORA-20001: falha de teste"), 20001);
    });
    catalog.setLogonCheck([](RoutineContext &, const QString &user, const QString &password) {
        if (user.compare(QLatin1String("ana"), Qt::CaseInsensitive) != 0 || password != QLatin1String("segredo-1"))
            throw DatabaseError(QStringLiteral("ORA-01017: invalid username/password; logon denied"), 1017);
    });
    catalog.setRoleCheck([](RoutineContext &ctx, const QString &role, const QString &password) {
        // A careless check that repeats the password: the engine must never show it.
        if (role == QLatin1String("VAZADOR"))
            throw DatabaseError(QStringLiteral("senha errada: %1").arg(password), 1979);
        if (role != QLatin1String("VORNE_USER") || password != QLatin1String("papel-2"))
            throw DatabaseError(QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(role), 1979);
        ctx.setSessionValue(QStringLiteral("ROLES"), role);
    });
}

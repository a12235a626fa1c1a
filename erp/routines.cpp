// The ERP's stored routines, built as the routine module that the "ORACLE" driver loads when
// it opens an ERP database folder. Only vorne_register_routines is exported.
//
// Each routine runs SQLite statements on the calling connection. They run once per stock
// record inside the report query, so every statement is prepared once per connection and
// then only reset and re-bound (the connection's statement cache, see sqlite_bridge.h).
//
// Values: numbers arrive as qlonglong or double (or as numeric text), dates as QDateTime or
// as 'YYYY-MM-DD[ HH:MM:SS]' text. Failures raise vorne::db::DatabaseError with Oracle-style
// text ("ORA-20001: ...").

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

#include "erp/password.h"
#include "platform/core/value.h"
#include "platform/data_access/error.h"
#include "platform/data_access/routines.h"
#include "platform/data_access/sqlite_bridge.h"

using vorne::db::DatabaseError;
using vorne::db::RoutineContext;

namespace {

// ---- Statement cache -------------------------------------------------------------------------

enum StatementId {
    StEstoqueAlmoxarifado,
    StMovimentosApos,
    StEstoqueEmpresa,
    StEstoqueTodos,
    StConsumoAlmoxarifado,
    StConsumoTodos,
    StConsumoMaterial,
    StPendente,
    StSolicitada,
    StPermissao,
    StMensagemErro,
    StUsuario,
    StPapel,
    StPapelUsuario,
    StFalhas,
    StGravaInconsistencia,
    StMateriaisPedidoAberto,
    StMateriaisSolicitacaoAberta,
    StatementCount
};

// Texts of the cached statements, by StatementId. Parameters are positional.
const char *const kStatementSql[StatementCount] = {
    // StEstoqueAlmoxarifado: the record's balance and the date of its last movement.
    "SELECT SALDO, DATA_SALDO FROM VORNE_MAT.ESTOQUE"
    " WHERE CODIGO_MATERIAL = ?1 AND CODIGO_ALMOXARIFADO = ?2",
    // StMovimentosApos: signed movements after the moment.
    "SELECT TOTAL(CASE M.TIPO WHEN 'S' THEN -M.QUANTIDADE ELSE M.QUANTIDADE END)"
    "  FROM VORNE_MAT.MOVIMENTO_ESTOQUE M INDEXED BY IX_MOVIMENTO_ALM"
    " WHERE M.CODIGO_MATERIAL = ?1 AND M.CODIGO_ALMOXARIFADO = ?2 AND M.DATA > ?3",
    // StEstoqueEmpresa
    "SELECT SUM(E.SALDO - CASE WHEN E.DATA_SALDO > ?2 THEN"
    "        (SELECT TOTAL(CASE M.TIPO WHEN 'S' THEN -M.QUANTIDADE ELSE M.QUANTIDADE END)"
    "           FROM VORNE_MAT.MOVIMENTO_ESTOQUE M"
    "          WHERE M.CODIGO_MATERIAL = E.CODIGO_MATERIAL"
    "            AND M.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO AND M.DATA > ?2) ELSE 0 END)"
    "  FROM VORNE_MAT.ESTOQUE E JOIN VORNE_MAT.ALMOXARIFADO A"
    "    ON A.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO"
    " WHERE E.CODIGO_MATERIAL = ?1 AND A.CODIGO_EMPRESA = ?3 AND E.SALDO IS NOT NULL",
    // StEstoqueTodos
    "SELECT SUM(E.SALDO - CASE WHEN E.DATA_SALDO > ?2 THEN"
    "        (SELECT TOTAL(CASE M.TIPO WHEN 'S' THEN -M.QUANTIDADE ELSE M.QUANTIDADE END)"
    "           FROM VORNE_MAT.MOVIMENTO_ESTOQUE M"
    "          WHERE M.CODIGO_MATERIAL = E.CODIGO_MATERIAL"
    "            AND M.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO AND M.DATA > ?2) ELSE 0 END)"
    "  FROM VORNE_MAT.ESTOQUE E"
    " WHERE E.CODIGO_MATERIAL = ?1 AND E.SALDO IS NOT NULL",
    // StConsumoAlmoxarifado: issues in [?3, ?4)
    "SELECT TOTAL(M.QUANTIDADE) FROM VORNE_MAT.MOVIMENTO_ESTOQUE M INDEXED BY IX_MOVIMENTO_ALM"
    " WHERE M.CODIGO_MATERIAL = ?1 AND M.CODIGO_ALMOXARIFADO = ?2"
    "   AND M.DATA >= ?3 AND M.DATA < ?4 AND M.TIPO = 'S'",
    // StConsumoTodos
    "SELECT TOTAL(M.QUANTIDADE) FROM VORNE_MAT.MOVIMENTO_ESTOQUE M INDEXED BY IX_MOVIMENTO_DATA"
    " WHERE M.CODIGO_MATERIAL = ?1 AND M.DATA >= ?2 AND M.DATA < ?3 AND M.TIPO = 'S'",
    // StConsumoMaterial: as StConsumoAlmoxarifado, for each warehouse of the material's stock
    // records from warehouse ?4 on, in one go (the same index range per warehouse, so the
    // same sum).
    "SELECT E.CODIGO_ALMOXARIFADO,"
    "       (SELECT TOTAL(M.QUANTIDADE) FROM VORNE_MAT.MOVIMENTO_ESTOQUE M INDEXED BY IX_MOVIMENTO_ALM"
    "         WHERE M.CODIGO_MATERIAL = E.CODIGO_MATERIAL AND M.CODIGO_ALMOXARIFADO = E.CODIGO_ALMOXARIFADO"
    "           AND M.DATA >= ?2 AND M.DATA < ?3 AND M.TIPO = 'S')"
    "  FROM VORNE_MAT.ESTOQUE E WHERE E.CODIGO_MATERIAL = ?1 AND E.CODIGO_ALMOXARIFADO >= ?4",
    // StPendente: ?2 warehouse (0 all), ?3 company (0 all), ?4 issued before
    "SELECT TOTAL(MAX(I.QUANTIDADE - I.QUANTIDADE_RECEBIDA, 0))"
    "  FROM VORNE_MAT.PEDIDO_COMPRA_ITEM I JOIN VORNE_MAT.PEDIDO_COMPRA P"
    "    ON P.NUMERO_PEDIDO = I.NUMERO_PEDIDO"
    " WHERE I.CODIGO_MATERIAL = ?1 AND (?2 = 0 OR I.CODIGO_ALMOXARIFADO = ?2)"
    "   AND (?3 = 0 OR P.CODIGO_EMPRESA = ?3) AND P.SITUACAO = 'A' AND P.DATA_EMISSAO < ?4",
    // StSolicitada
    "SELECT TOTAL(MAX(I.QUANTIDADE - I.QUANTIDADE_ATENDIDA, 0))"
    "  FROM VORNE_MAT.SOLICITACAO_COMPRA_ITEM I JOIN VORNE_MAT.SOLICITACAO_COMPRA S"
    "    ON S.NUMERO_SOLICITACAO = I.NUMERO_SOLICITACAO"
    " WHERE I.CODIGO_MATERIAL = ?1 AND (?2 = 0 OR I.CODIGO_ALMOXARIFADO = ?2)"
    "   AND (?3 = 0 OR S.CODIGO_EMPRESA = ?3) AND S.SITUACAO = 'A' AND S.DATA_SOLICITACAO < ?4",
    // StPermissao
    "SELECT 1 FROM VORNE.USUARIO_EMPRESA WHERE USUARIO = ?1 AND CODIGO_EMPRESA = ?2",
    // StMensagemErro: the longest key found in the text
    "SELECT MENSAGEM FROM VORNE.MENSAGEM_ERRO WHERE instr(?1, CHAVE) > 0"
    " ORDER BY length(CHAVE) DESC, CHAVE LIMIT 1",
    // StUsuario
    "SELECT SENHA_HASH, SENHA_SALT, ITERACOES, ATIVO FROM VORNE.USUARIO WHERE USUARIO = ?1",
    // StPapel
    "SELECT SENHA_HASH, SENHA_SALT, ITERACOES FROM VORNE.PAPEL WHERE NOME_PAPEL = ?1",
    // StPapelUsuario
    "SELECT 1 FROM VORNE.PAPEL_USUARIO WHERE USUARIO = ?1 AND NOME_PAPEL = ?2",
    // StFalhas: the entries of the session's accounting: of its current company (?2; NULL:
    // of every company), and only of companies its user ?1 may work with.
    "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO"
    "  FROM VORNE_FIS.FALHA_CONTABILIZACAO"
    " WHERE CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM VORNE.USUARIO_EMPRESA WHERE USUARIO = ?1)"
    "   AND (?2 IS NULL OR CODIGO_EMPRESA = ?2)"
    " ORDER BY ID_FALHA",
    // StGravaInconsistencia: into the session's own rows (a global temporary table), once.
    "INSERT INTO temp.INCONSISTENCIA_CONTABILIZACAO"
    " (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)"
    " SELECT ?1, ?2, ?3, ?4, ?5, ?6 WHERE NOT EXISTS (SELECT 1 FROM temp.INCONSISTENCIA_CONTABILIZACAO"
    "  WHERE CODIGO_EMPRESA IS ?1 AND DATA IS ?2 AND CHAVE IS ?3 AND ESPECIE IS ?4 AND DOCUMENTO IS ?5"
    "    AND DESCRICAO_ERRO IS ?6)",
    // StMateriaisPedidoAberto: materials with an item on an open purchase order
    "SELECT DISTINCT I.CODIGO_MATERIAL FROM VORNE_MAT.PEDIDO_COMPRA_ITEM I"
    "  JOIN VORNE_MAT.PEDIDO_COMPRA P ON P.NUMERO_PEDIDO = I.NUMERO_PEDIDO WHERE P.SITUACAO = 'A'",
    // StMateriaisSolicitacaoAberta: materials with an item on an open requisition
    "SELECT DISTINCT I.CODIGO_MATERIAL FROM VORNE_MAT.SOLICITACAO_COMPRA_ITEM I"
    "  JOIN VORNE_MAT.SOLICITACAO_COMPRA S ON S.NUMERO_SOLICITACAO = I.NUMERO_SOLICITACAO"
    " WHERE S.SITUACAO = 'A'",
};

// What the module keeps per connection: the materials that have anything open on orders or
// requisitions, and the state of the VORNE_MAT file they were read in (its data version and
// this connection's change count): most materials have nothing open, and the report asks
// for each stock record.
// The state of the VORNE_MAT file as a connection sees it inside a read transaction: its
// data version and the connection's own change count. While both stay, what the routines read
// there is what they read before.
struct Snapshot {
    unsigned int dataVersion = 0;
    sqlite3_int64 changes = -1;
    bool operator==(const Snapshot &) const = default;
};

// The routines whose result the report query asks for several times per row.
enum RememberedRoutine { LembraEstoqueAlmoxarifado, LembraEstoque, LembraConsumo, LembraPendente, LembraSolicitada,
                         RememberedCount };

// A routine's last arguments and result, and the snapshot they belong to.
struct LastCall {
    QVariantList args;
    QVariant result;
    Snapshot at;
    bool valid = false;
};

// The issues of a period per material and warehouse, read for the later warehouses of a
// material at once (see consumoAlmoxarifado), kept until asked for.
struct ConsumptionCache {
    Snapshot at;
    QByteArray from, to;            // the period's bounds as bound
    qint64 firstWarehouse = 0;      // the warehouse of the snapshot's first call
    bool together = false;          // a second warehouse was asked for: read them at once
    // material -> (warehouse, issues) not asked for yet
    std::unordered_map<double, std::vector<std::pair<double, double>>> pending;
};

struct ConnectionState {
    // Sorted: a binary search over one block of memory beats hashing into scattered nodes,
    // asked twice per stock record.
    std::vector<double> openOrders, openRequests;
    Snapshot openAt;
    std::array<LastCall, RememberedCount> last;
    ConsumptionCache consumption;
};

ConnectionState &connectionState(RoutineContext &ctx)
{
    std::shared_ptr<void> &slot = ctx.moduleState();
    if (!slot)
        slot = std::make_shared<ConnectionState>();
    return *static_cast<ConnectionState *>(slot.get());
}

// A statement of the list above from the connection's cache, for one use.
class CachedStatement : public vorne::db::sqlite::Statement {
public:
    CachedStatement(RoutineContext &ctx, StatementId id)
        : Statement(ctx.statements(), QByteArray::fromRawData(kStatementSql[id], qsizetype(qstrlen(kStatementSql[id]))))
    {
    }
};

// ---- Argument conversion ----------------------------------------------------------------------

bool isNullArg(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

[[noreturn]] void valueError(const QString &what)
{
    throw DatabaseError(QStringLiteral("ORA-06502: PL/SQL: numeric or value error: %1").arg(what),
                        6502);
}

// A number argument; nullopt for NULL.
std::optional<double> number(const QVariant &v)
{
    const vorne::Reading<double> r = vorne::numberFrom(v);
    if (r.status == vorne::ReadStatus::Null)
        return std::nullopt;
    if (!r.ok())
        valueError(QStringLiteral("'%1' is not a number").arg(v.toString()));
    return r.value;
}

// A code argument (warehouse, company...): NULL counts as 0, which stands for "all".
qint64 code(const QVariant &v)
{
    const vorne::Reading<qint64> r = vorne::integerFrom(v);
    if (r.status == vorne::ReadStatus::Null)
        return 0;
    if (!r.ok())
        valueError(QStringLiteral("'%1' is not a number").arg(v.toString()));
    return r.value;
}

// A date argument as a calendar value; text arguments are read as the database's date text.
struct Moment {
    QDateTime value;
    QString text; // the argument when it already reads 'YYYY-MM-DD HH:MM:SS'
    QDate date() const { return value.date(); }
};

std::optional<Moment> moment(const QVariant &v)
{
    const vorne::Reading<QDateTime> r = vorne::dateFrom(v);
    if (r.status == vorne::ReadStatus::Null)
        return std::nullopt;
    const QString s = v.toString().trimmed();
    if (!r.ok())
        throw DatabaseError(
            QStringLiteral("ORA-01861: literal does not match format string: '%1'").arg(s), 1861);
    Moment m{r.value, QString()};
    if (v.typeId() == QMetaType::QString && s.size() == 19 && s.at(10) == QLatin1Char(' '))
        m.text = s;
    return m;
}

QString dateText(const Moment &m)
{
    return m.text.isEmpty() ? vorne::dateTimeText(m.value) : m.text;
}

// The UTF-8 text of the start of a day, as bound to the statements. Every stock record of a
// report asks for the same few days (the period's first day, the day after its last, the day
// after the base date), so the last few are kept: keeping only one made the calls alternate
// between misses.
QByteArray startOfDay(const QDate &d)
{
    struct Day {
        QDate date;
        QByteArray text;
    };
    thread_local std::array<Day, 4> recent;
    thread_local std::size_t next = 0;
    for (const Day &day : recent) {
        if (day.date == d)
            return day.text;
    }
    Day &day = recent[next];
    next = (next + 1) % recent.size();
    day.date = d;
    day.text = vorne::dateTimeText(d).toLatin1();
    return day.text;
}

// Start of the day after the moment's day: the exclusive end of a period of whole days.
QByteArray dayAfter(const Moment &m)
{
    return startOfDay(m.date().addDays(1));
}

QByteArray dayStart(const Moment &m)
{
    return startOfDay(m.date());
}

// A quantity as the database returns numbers: whole values as integers.
QVariant quantity(double v)
{
    return vorne::numberValue(v);
}

// ---- Session -------------------------------------------------------------------------------

const QString kEmpresa = QStringLiteral("EMPRESA");
const QString kRoles = QStringLiteral("ROLES");
const QString kNls = QStringLiteral("NLS");
const QString kInconsistencias = QStringLiteral("CTB_INCONSISTENCIAS");

// ---- Routines -----------------------------------------------------------------------------

// VORNE.SET_NLS_PARAMETERS: sets the session's national-language formats (Brazilian
// Portuguese: dates dd/mm/yyyy, decimal comma, thousands dot) in session state "NLS".
void setNlsParameters(RoutineContext &ctx, const QVariantList &)
{
    ctx.setSessionValue(kNls, QStringLiteral(
        "NLS_LANGUAGE=BRAZILIAN PORTUGUESE;NLS_TERRITORY=BRAZIL;"
        "NLS_DATE_FORMAT=DD/MM/YYYY;NLS_NUMERIC_CHARACTERS=,."));
}

// VORNE.PKG_VORNE.SET_EMPRESA(empresa): makes the company current for the session (session
// state "EMPRESA", an integer); NULL clears it. The company is not checked here: rights are
// asked per company through VORNE.PERMISSAO_EMPRESA.
void setEmpresa(RoutineContext &ctx, const QVariantList &args)
{
    const QVariant empresa = args.value(0);
    ctx.setSessionValue(kEmpresa, isNullArg(empresa) ? QVariant() : QVariant(qlonglong(code(empresa))));
}

// VORNE.PKG_VORNE.GET_EMPRESA: the session's current company code, NULL when none was set.
QVariant getEmpresa(RoutineContext &ctx, const QVariantList &)
{
    const QVariant v = ctx.sessionValue(kEmpresa);
    return isNullArg(v) ? QVariant() : QVariant(v.toLongLong());
}

// VORNE.PERMISSAO_EMPRESA(empresa): 1 when the session's user may work with the company
// (a row in VORNE.USUARIO_EMPRESA), else 0; 0 for NULL.
QVariant permissaoEmpresa(RoutineContext &ctx, const QVariantList &args)
{
    const auto n = number(args.value(0));
    if (!n)
        return QVariant(qlonglong(0));
    CachedStatement st(ctx, StPermissao);
    st.bind(1, ctx.user().toUpper());
    st.bind(2, *n);
    return QVariant(qlonglong(st.step() ? 1 : 0));
}

// VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(material, almoxarifado, momento): the stock of the
// material in the warehouse at that moment: the record's balance (SALDO, which includes
// every movement up to DATA_SALDO, the date of the last one) less every movement dated
// after the moment (entries and adjustments add, issues subtract). NULL when the material
// has no balance in that warehouse (never moved there) or an argument is NULL.
QVariant estoqueAtualAlmoxarifado(RoutineContext &ctx, const QVariantList &args)
{
    const auto material = number(args.value(0));
    const auto almox = number(args.value(1));
    const auto at = moment(args.value(2));
    if (!material || !almox || !at)
        return QVariant();
    double saldo = 0;
    QString dataSaldo;
    {
        CachedStatement st(ctx, StEstoqueAlmoxarifado);
        st.bind(1, *material);
        st.bind(2, *almox);
        if (!st.step() || st.isNull(0))
            return QVariant();
        saldo = st.real(0);
        dataSaldo = st.text(1);
    }
    const QString when = dateText(*at);
    if (dataSaldo.isEmpty() || when < dataSaldo) {
        CachedStatement st(ctx, StMovimentosApos);
        st.bind(1, *material);
        st.bind(2, *almox);
        st.bind(3, when);
        if (st.step())
            saldo -= st.real(0);
    }
    return quantity(saldo);
}

// VORNE_MAT.ESTOQUE_ATUAL(material, momento, empresa): the stock of the material at that
// moment summed over the warehouses of the company (empresa 0 or NULL: every warehouse).
// NULL when none of those warehouses holds a balance of it.
QVariant estoqueAtual(RoutineContext &ctx, const QVariantList &args)
{
    const auto material = number(args.value(0));
    const auto at = moment(args.value(1));
    const qint64 empresa = code(args.value(2));
    if (!material || !at)
        return QVariant();
    CachedStatement st(ctx, empresa > 0 ? StEstoqueEmpresa : StEstoqueTodos);
    st.bind(1, *material);
    st.bind(2, dateText(*at));
    if (empresa > 0)
        st.bind(3, empresa);
    if (!st.step() || st.isNull(0))
        return QVariant();
    return quantity(st.real(0));
}

std::optional<Snapshot> readSnapshot(RoutineContext &ctx);

// The issues of the material in the warehouse from `from` to before `to`.
// The report asks warehouse by warehouse, in ascending code, for every material of each: the
// records of one material lie a whole warehouse of rows apart, and each call came back to index
// pages long gone from the cache. So once a second warehouse is asked for inside one read
// snapshot, a material's warehouse and the ones after it are read together (their index
// ranges lie side by side) and the later ones kept until asked for. While a single warehouse
// is asked for (a report of one warehouse) each call reads only its own.
double consumoAlmoxarifado(RoutineContext &ctx, double material, qint64 almox, const QByteArray &from,
                           const QByteArray &to)
{
    const auto alone = [&] {
        CachedStatement st(ctx, StConsumoAlmoxarifado);
        st.bind(1, material);
        st.bind(2, almox);
        st.bindText(3, from);
        st.bindText(4, to);
        return st.step() ? st.real(0) : 0.0;
    };
    const std::optional<Snapshot> now = readSnapshot(ctx);
    if (!now)
        return alone();
    ConsumptionCache &cache = connectionState(ctx).consumption;
    if (cache.at != *now || cache.from != from || cache.to != to) {
        cache.pending.clear();
        cache.at = *now;
        cache.from = from;
        cache.to = to;
        cache.firstWarehouse = almox;
        cache.together = false;
    }
    if (!cache.together) {
        if (almox == cache.firstWarehouse)
            return alone();
        cache.together = true;
    }
    auto found = cache.pending.find(material);
    if (found == cache.pending.end()) {
        std::vector<std::pair<double, double>> totals;
        CachedStatement st(ctx, StConsumoMaterial);
        st.bind(1, material);
        st.bindText(2, from);
        st.bindText(3, to);
        st.bind(4, almox);
        while (st.step())
            totals.emplace_back(st.real(0), st.real(1));
        found = cache.pending.emplace(material, std::move(totals)).first;
    }
    std::vector<std::pair<double, double>> &totals = found->second;
    const auto mine = std::find_if(totals.begin(), totals.end(),
                                   [&](const std::pair<double, double> &t) { return t.first == double(almox); });
    if (mine == totals.end())
        return alone();  // no stock record there, or asked for again
    const double total = mine->second;
    *mine = totals.back();
    totals.pop_back();
    if (totals.empty())
        cache.pending.erase(found);
    return total;
}

// VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES(material, data_inicial, data_final, meses,
// almoxarifado): the average monthly consumption: the issues ('S' movements) of the material
// from the first moment of data_inicial's day to the last moment of data_final's day, in
// the warehouse (0 or NULL: all warehouses), divided by meses. A month count of 0 or less
// gives 0 (nothing was analysed, so nothing was consumed on average); a period that ends
// before it starts gives 0. NULL when the material, a date or the month count is NULL.
QVariant consumoMedioPeriodoMes(RoutineContext &ctx, const QVariantList &args)
{
    const auto material = number(args.value(0));
    const auto ini = moment(args.value(1));
    const auto fim = moment(args.value(2));
    const auto meses = number(args.value(3));
    const qint64 almox = code(args.value(4));
    if (!material || !ini || !fim || !meses)
        return QVariant();
    if (*meses <= 0)
        return QVariant(qlonglong(0));
    double total = 0;
    if (almox > 0) {
        total = consumoAlmoxarifado(ctx, *material, almox, dayStart(*ini), dayAfter(*fim));
    } else {
        CachedStatement st(ctx, StConsumoTodos);
        st.bind(1, *material);
        st.bindText(2, dayStart(*ini));
        st.bindText(3, dayAfter(*fim));
        if (st.step())
            total = st.real(0);
    }
    return quantity(total / *meses);
}

// Whether the material may have open order (or requisition) items. Answered from the
// connection's list of such materials while VORNE_MAT has not changed since it was read;
// only trusted inside a read transaction on VORNE_MAT (as in the report query), where the
// file's data version is current. Otherwise true, and the caller asks the tables.
// The snapshot of VORNE_MAT the connection reads, known only inside a read transaction on it
// (as in the report query), where the file's data version is current; nullopt elsewhere.
std::optional<Snapshot> readSnapshot(RoutineContext &ctx)
{
    sqlite3 *db = ctx.sqlite();
    if (sqlite3_txn_state(db, "VORNE_MAT") == SQLITE_TXN_NONE)
        return std::nullopt;
    Snapshot s;
    if (sqlite3_file_control(db, "VORNE_MAT", SQLITE_FCNTL_DATA_VERSION, &s.dataVersion) != SQLITE_OK)
        return std::nullopt;
    s.changes = sqlite3_total_changes64(db);
    return s;
}

bool hasOpenItems(RoutineContext &ctx, bool orders, double material)
{
    const std::optional<Snapshot> now = readSnapshot(ctx);
    if (!now)
        return true;
    ConnectionState &cache = connectionState(ctx);
    if (cache.openAt != *now) {
        cache.openOrders.clear();
        cache.openRequests.clear();
        for (const auto &[stmt, set] : {std::pair{StMateriaisPedidoAberto, &cache.openOrders},
                                        std::pair{StMateriaisSolicitacaoAberta, &cache.openRequests}}) {
            CachedStatement st(ctx, stmt);
            while (st.step())
                set->push_back(st.real(0));
            std::sort(set->begin(), set->end());
        }
        cache.openAt = *now;
    }
    const std::vector<double> &open = orders ? cache.openOrders : cache.openRequests;
    return std::binary_search(open.begin(), open.end(), material);
}

// The quantity still open on purchase orders or requisitions: see the two functions below.
QVariant quantidadeAberta(RoutineContext &ctx, const QVariantList &args, StatementId id)
{
    const auto material = number(args.value(0));
    const qint64 almox = code(args.value(1));
    const qint64 empresa = code(args.value(2));
    const auto base = moment(args.value(3));
    if (!material || !base)
        return QVariant();
    if (!hasOpenItems(ctx, id == StPendente, *material))
        return QVariant(qlonglong(0));
    CachedStatement st(ctx, id);
    st.bind(1, *material);
    st.bind(2, almox);
    st.bind(3, empresa);
    st.bindText(4, dayAfter(*base));
    return quantity(st.step() ? st.real(0) : 0.0);
}

// VORNE_MAT.F_QUANTIDADE_PENDENTE(material, almoxarifado, empresa, data_base): the quantity
// ordered and not yet received: over the items of open purchase orders ('A') issued on or
// before data_base's day, for the warehouse (0 or NULL: all) and the company (0 or NULL:
// all), the sum of ordered less received, never negative per item. 0 when there is none;
// NULL when the material or the date is NULL.
QVariant quantidadePendente(RoutineContext &ctx, const QVariantList &args)
{
    return quantidadeAberta(ctx, args, StPendente);
}

// VORNE_MAT.F_QUANTIDADE_SOLICITADA(material, almoxarifado, empresa, data_base): the
// quantity requested and not yet served, over the items of open purchase requisitions
// ('A') made on or before data_base's day; otherwise as F_QUANTIDADE_PENDENTE.
QVariant quantidadeSolicitada(RoutineContext &ctx, const QVariantList &args)
{
    return quantidadeAberta(ctx, args, StSolicitada);
}

// vorne.pkg_erro.mensagem_erro(texto): the wording to show the user for a raw error text.
//   - the ERP's own errors (ORA-20000 to ORA-20999) carry their wording: the text after the
//     code, up to the end of that line or the next ORA- code;
//   - any other text: the wording of the longest key of VORNE.MENSAGEM_ERRO found in it (an
//     error code such as ORA-00942; the key "ORA-" is the fallback for other database
//     errors), its %1 replaced by the text after the first "ORA-nnnnn:";
//   - a text with no key in it is not a database error and is its own wording.
// NULL gives NULL.
QVariant mensagemErro(RoutineContext &ctx, const QVariantList &args)
{
    const QVariant arg = args.value(0);
    if (isNullArg(arg))
        return QVariant();
    const QString text = arg.toString();
    static const QRegularExpression erpError(QStringLiteral("ORA-20\\d\\d\\d:\\s*"));
    const QRegularExpressionMatch m = erpError.match(text);
    if (m.hasMatch()) {
        QString wording = text.mid(m.capturedEnd());
        const int eol = wording.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]|ORA-\\d")));
        if (eol >= 0)
            wording.truncate(eol);
        return wording.trimmed();
    }
    CachedStatement st(ctx, StMensagemErro);
    st.bind(1, text);
    if (!st.step())
        return text;
    QString wording = st.text(0);
    if (wording.contains(QLatin1String("%1"))) {
        static const QRegularExpression oraCode(QStringLiteral("ORA-\\d+:\\s*"));
        const QRegularExpressionMatch c = oraCode.match(text);
        wording.replace(QLatin1String("%1"), c.hasMatch() ? text.mid(c.capturedEnd()).trimmed() : text);
    }
    return wording;
}

// VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE: the on-line accounting of the session's
// pending entries: those of its current company (every company when none is set, or 0),
// and only of companies its user may work with (VORNE.USUARIO_EMPRESA). It fails with
// "ORA-20500: CTB_ONLINE ..." while VORNE_FIS.FALHA_CONTABILIZACAO holds rows among them,
// and keeps those rows in the session as the failed accounting's inconsistencies (for
// grava_inconsistencia); otherwise it succeeds and the session keeps none.
void contabilizaOnline(RoutineContext &ctx, const QVariantList &)
{
    QVariantList failures;
    {
        CachedStatement st(ctx, StFalhas);
        st.bind(1, ctx.user().toUpper());
        const QVariant empresa = ctx.sessionValue(kEmpresa);
        if (isNullArg(empresa) || empresa.toLongLong() <= 0)
            st.bindNull(2);
        else
            st.bind(2, empresa.toLongLong());
        while (st.step()) {
            QVariantList row;
            for (int c = 0; c < 6; ++c)
                row << st.value(c);
            failures << QVariant(row);
        }
    }
    ctx.setSessionValue(kInconsistencias, failures);
    if (!failures.isEmpty())
        throw DatabaseError(
            QStringLiteral("ORA-20500: CTB_ONLINE - Falha na contabilização on-line: %1 "
                           "inconsistência(s) encontrada(s).")
                .arg(failures.size()),
            20500);
}

// VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia: writes the inconsistencies of
// the session's last failed accounting into VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO, a
// session table: only this session sees them, and they go with it (nothing when there was
// none). A row the session's table holds already is not written again, so recording twice
// gives the list once. The session keeps them until zera_inconsistencia.
void gravaInconsistencia(RoutineContext &ctx, const QVariantList &)
{
    const QVariantList failures = ctx.sessionValue(kInconsistencias).toList();
    for (const QVariant &f : failures) {
        const QVariantList row = f.toList();
        CachedStatement st(ctx, StGravaInconsistencia);
        for (int c = 0; c < 6; ++c)
            st.bind(c + 1, row.value(c));
        st.step();
    }
}

// VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia: forgets the session's collected
// inconsistencies. The table itself is emptied by the caller.
void zeraInconsistencia(RoutineContext &ctx, const QVariantList &)
{
    ctx.setSessionValue(kInconsistencias, QVariant());
}

// ---- Simulated failures ----------------------------------------------------------------------
//
// So that a person trying the system can see how a program reacts to a database failure, a
// session may arm one failure for its next report routine call (the stock functions and
// VORNE.PERMISSAO_EMPRESA): the routine raises it instead of answering, once.

const QString kFalhaSimulada = QStringLiteral("FALHA_SIMULADA");

// VORNE.PKG_SIMULACAO.FALHAR_PROXIMA(tipo): arms the failure of the next report routine call:
//   - 'CTB_ONLINE': that call runs the on-line accounting (CONTABILIZA_ONLINE), which fails
//     with CTB_ONLINE while VORNE_FIS.FALHA_CONTABILIZACAO holds rows (the demo has some);
//   - 'BANCO': it fails with "ORA-01031: insufficient privileges";
//   - NULL disarms. Any other text is ORA-20001.
void falharProxima(RoutineContext &ctx, const QVariantList &args)
{
    const QVariant arg = args.value(0);
    if (isNullArg(arg)) {
        ctx.setSessionValue(kFalhaSimulada, QVariant());
        return;
    }
    const QString tipo = arg.toString().trimmed().toUpper();
    if (tipo != QLatin1String("CTB_ONLINE") && tipo != QLatin1String("BANCO"))
        throw DatabaseError(QStringLiteral("ORA-20001: Falha simulada desconhecida: %1").arg(tipo), 20001);
    ctx.setSessionValue(kFalhaSimulada, tipo);
}

// A report routine that first raises the armed failure, if any (disarming it).
vorne::db::FunctionBody comFalhaSimulada(vorne::db::FunctionBody body)
{
    return [body = std::move(body)](RoutineContext &ctx, const QVariantList &args) {
        const QString tipo = ctx.sessionValue(kFalhaSimulada).toString();
        if (!tipo.isEmpty()) {
            ctx.setSessionValue(kFalhaSimulada, QVariant());
            if (tipo == QLatin1String("CTB_ONLINE"))
                contabilizaOnline(ctx, {});
            else
                throw DatabaseError(QStringLiteral("ORA-01031: insufficient privileges"), 1031);
        }
        return body(ctx, args);
    };
}

// A report routine that gives back its last result when called again with the same arguments
// on the same snapshot. The report query uses its routine columns in its outer query, and
// SQLite, merging the inner query into the outer one, copies a column's call wherever it is
// used: the stock is asked for seven times per row, the consumption three times, each time
// with the same arguments. Inside one read snapshot the answer cannot differ.
vorne::db::FunctionBody lembrandoUltima(RememberedRoutine slot, vorne::db::FunctionBody body)
{
    return [slot, body = std::move(body)](RoutineContext &ctx, const QVariantList &args) {
        const std::optional<Snapshot> now = readSnapshot(ctx);
        if (!now)
            return body(ctx, args);
        LastCall &last = connectionState(ctx).last[slot];
        if (last.valid && last.at == *now && last.args == args)
            return last.result;
        last.valid = false;
        QVariant result = body(ctx, args);
        last.args = args;
        last.result = result;
        last.at = *now;
        last.valid = true;
        return result;
    };
}

// Logon: the user (without case) must exist, be active and give the stored salted hash.
// Every failure reads the same, so the message tells nothing about which part was wrong.
void logonCheck(RoutineContext &ctx, const QString &user, const QString &password)
{
    const DatabaseError denied(
        QStringLiteral("ORA-01017: invalid username/password; logon denied"), 1017);
    CachedStatement st(ctx, StUsuario);
    st.bind(1, user.trimmed().toUpper());
    if (!st.step()) {
        // As costly as a known account's check, so the time taken tells nothing about
        // whether the account exists.
        static const QByteArray dummySalt(16, '\x5a');
        static const QByteArray dummyDigest(32, '\0');
        vorne::erp::verifyPassword(password, dummySalt, dummyDigest, vorne::erp::kPasswordIterations);
        throw denied;
    }
    const bool ok = vorne::erp::verifyPassword(password, st.blob(1), st.blob(0), int(st.int64(2)));
    if (!ok)
        throw denied;
    if (st.int64(3) == 0)
        throw DatabaseError(QStringLiteral("ORA-28000: the account is locked"), 28000);
}

// SET ROLE role IDENTIFIED BY password: the role must exist, be granted to the session's
// user and its password must give the stored salted hash; it then becomes the session's
// enabled role (session state "ROLES").
void roleCheck(RoutineContext &ctx, const QString &role, const QString &password)
{
    const QString name = role.trimmed().toUpper();
    QByteArray digest, salt;
    int iterations = 0;
    {
        CachedStatement st(ctx, StPapel);
        st.bind(1, name);
        if (!st.step())
            throw DatabaseError(QStringLiteral("ORA-01919: role '%1' does not exist").arg(name),
                                1919);
        digest = st.blob(0);
        salt = st.blob(1);
        iterations = int(st.int64(2));
    }
    {
        CachedStatement st(ctx, StPapelUsuario);
        st.bind(1, ctx.user().toUpper());
        st.bind(2, name);
        if (!st.step())
            throw DatabaseError(
                QStringLiteral("ORA-01924: role '%1' not granted or does not exist").arg(name),
                1924);
    }
    if (!vorne::erp::verifyPassword(password, salt, digest, iterations))
        throw DatabaseError(
            QStringLiteral("ORA-01979: missing or invalid password for role '%1'").arg(name),
            1979);
    ctx.setSessionValue(kRoles, name);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
vorne_register_routines(vorne::db::RoutineCatalog &catalog)
{
    catalog.addProcedure(QStringLiteral("VORNE.SET_NLS_PARAMETERS"), 0, 0, setNlsParameters);
    catalog.addProcedure(QStringLiteral("VORNE.PKG_VORNE.SET_EMPRESA"), 1, 1, setEmpresa);
    catalog.addFunction(QStringLiteral("VORNE.PKG_VORNE.GET_EMPRESA"), 0, 0, getEmpresa);
    catalog.addFunction(QStringLiteral("VORNE.PERMISSAO_EMPRESA"), 1, 1, comFalhaSimulada(permissaoEmpresa));
    catalog.addFunction(QStringLiteral("VORNE_MAT.ESTOQUE_ATUAL_ALMOXARIFADO"), 3, 3,
                        comFalhaSimulada(lembrandoUltima(LembraEstoqueAlmoxarifado, estoqueAtualAlmoxarifado)));
    catalog.addFunction(QStringLiteral("VORNE_MAT.ESTOQUE_ATUAL"), 3, 3,
                        comFalhaSimulada(lembrandoUltima(LembraEstoque, estoqueAtual)));
    catalog.addFunction(QStringLiteral("VORNE_MAT.CONSUMO_MEDIO_PERIODO_MES"), 5, 5,
                        comFalhaSimulada(lembrandoUltima(LembraConsumo, consumoMedioPeriodoMes)));
    catalog.addFunction(QStringLiteral("VORNE_MAT.F_QUANTIDADE_PENDENTE"), 4, 4,
                        comFalhaSimulada(lembrandoUltima(LembraPendente, quantidadePendente)));
    catalog.addFunction(QStringLiteral("VORNE_MAT.F_QUANTIDADE_SOLICITADA"), 4, 4,
                        comFalhaSimulada(lembrandoUltima(LembraSolicitada, quantidadeSolicitada)));
    catalog.addFunction(QStringLiteral("VORNE.PKG_ERRO.MENSAGEM_ERRO"), 1, 1, mensagemErro);
    catalog.addProcedure(QStringLiteral("VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE"), 0, 0,
                         contabilizaOnline);
    catalog.addProcedure(QStringLiteral("VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"),
                         0, 0, gravaInconsistencia);
    catalog.addProcedure(QStringLiteral("VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"),
                         0, 0, zeraInconsistencia);
    catalog.addProcedure(QStringLiteral("VORNE.PKG_SIMULACAO.FALHAR_PROXIMA"), 1, 1, falharProxima);
    catalog.setLogonCheck(logonCheck);
    catalog.setRoleCheck(roleCheck);
}

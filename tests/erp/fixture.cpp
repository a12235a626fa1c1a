/*
 * Builds a small ERP database and gives tests a way to run the registered routines without the
 * driver. createFixture lays down the schema, then the business rows, then the accounts, roles and
 * company grants, with all but the probe grant and the company rows in one transaction.
 * RoutineModule loads a shared library, which calls back into it to store its routines by
 * upper-case name. A test picks a body from those hashes and passes it a Connection, which
 * supplies the SQLite handle and the session state. The Connection needs a folder that
 * createFixture has already filled.
 */
#include "tests/erp/fixture.h"

#include <QBuffer>
#include <QImage>
#include <dlfcn.h>
#include <sqlite3.h>
#include <stdexcept>

#include "platform/data_access/sqlite_bridge.h"

namespace erptest {

// The rows depend on each other and on figures expected elsewhere, so a changed quantity or date
// can shift several results. Balances are not the sum of the movements: material 100 in warehouse
// 10 holds 50, while its movements add up to -120, because no opening stock is recorded as a
// movement.
void createFixture(const QString &folder)
{
    // The tables must exist before the connection below opens the folder and starts inserting.
    vorne::erp::createSchema(folder);
    vorne::erp::ErpDatabase db(folder);
    // The tests' own routine that hands them the SQLite connection (tests/erp/sqlite_probe.h).
    vorne::erp::grantPrivilege(db.handle(), QStringLiteral("PUBLIC"), QStringLiteral("EXECUTE"),
                               QStringLiteral("TEST_PROBE.DB_HANDLE"));
    // QImage leaves new pixels uninitialised, so the fill is what gives the logo defined content.
    QImage logo(16, 8, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    QByteArray bmp;
    // The buffer writes straight into bmp, which therefore has to outlive it; it must be open
    // before save can write.
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "BMP");
    {
        // The logo is binary, so these rows use bound parameters instead of the SQL text further
        // down. One prepared statement serves both companies, and the block ends its life before
        // the transaction starts.
        vorne::db::sqlite::Statement st(db.handle(), QStringLiteral(
            "INSERT INTO VORNE_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO) VALUES (?1, ?2, ?3)"));
        st.bind(1, 1);
        st.bind(2, QStringLiteral("Metalúrgica Teste Ltda."));
        st.bindBlob(3, bmp);
        st.run();
        st.bind(1, 2);
        st.bind(2, QStringLiteral("Comércio Beta Ltda."));
        // SQLite keeps bindings from one run to the next, so without this line company 2 would be
        // stored with the logo of company 1. It also provides the case of a company without a
        // logo.
        st.bindNull(3);
        st.run();
    }
    // Everything up to the COMMIT is written as one unit; otherwise SQLite would commit after each
    // statement, which is much slower. The calls in between share this connection, so none of them
    // may issue a BEGIN of its own.
    db.exec(QStringLiteral("BEGIN"));
    // The inserts name no columns, so their values must follow the column order of the schema.
    // Movements sit on the edges of the analysed period: number 1 falls an hour before its first
    // day, number 5 at 15:30 on its last day, and number 9 at midnight just after it. For material
    // 100 in warehouse 10 the issues inside the period are 30 + 60 + 30 = 120; a comparison that
    // stopped at the start of the last day would give 90.
    db.exec(QStringLiteral(R"SQL(
INSERT INTO VORNE_MAT.ALMOXARIFADO VALUES (10, 'Almoxarifado Central', 1, 1);
INSERT INTO VORNE_MAT.ALMOXARIFADO VALUES (20, 'Depósito Norte', 1, 1);
INSERT INTO VORNE_MAT.ALMOXARIFADO VALUES (30, 'Almoxarifado Filial', 2, 1);
INSERT INTO VORNE_MAT.ALMOXARIFADO VALUES (40, 'Depósito Desativado', 1, 0);
INSERT INTO VORNE_MAT.ENDERECO_ALMOXARIFADO VALUES (101, 'Corredor A - Estante 01', 10, 1);
INSERT INTO VORNE_MAT.ENDERECO_ALMOXARIFADO VALUES (102, 'Corredor B - Estante 02', 10, 0);
INSERT INTO VORNE_MAT.ENDERECO_ALMOXARIFADO VALUES (201, 'Rua 1 - Prateleira 1', 20, 1);
INSERT INTO VORNE_MAT.FAMILIA VALUES (1, 'Fixadores');
INSERT INTO VORNE_MAT.FAMILIA VALUES (2, 'EPI');
INSERT INTO VORNE_MAT.FAMILIA VALUES (3, 'Embalagens');
INSERT INTO VORNE_MAT.GRUPO VALUES (1, 1, 'Parafusos');
INSERT INTO VORNE_MAT.GRUPO VALUES (1, 2, 'Porcas');
INSERT INTO VORNE_MAT.GRUPO VALUES (2, 1, 'Luvas');
INSERT INTO VORNE_MAT.GRUPO VALUES (3, 1, 'Fitas Adesivas');
INSERT INTO VORNE_MAT.IDENTIFICACAO VALUES (1, 'Material de consumo');
INSERT INTO VORNE_MAT.IDENTIFICACAO VALUES (2, 'Matéria-prima');
INSERT INTO VORNE_MAT.UNIDADE_MEDIDA VALUES ('PC', 'Peça');
INSERT INTO VORNE_MAT.UNIDADE_MEDIDA VALUES ('PR', 'Par');
INSERT INTO VORNE_MAT.UNIDADE_MEDIDA VALUES ('RL', 'Rolo');
INSERT INTO VORNE_MAT.MATERIAL VALUES (100, 'Parafuso sextavado M8 x 30 zincado', 1, 1, 'PC', 'X', 1);
INSERT INTO VORNE_MAT.MATERIAL VALUES (101, 'Porca sextavada M8 zincada', 1, 2, 'PC', 'Y', 1);
INSERT INTO VORNE_MAT.MATERIAL VALUES (102, 'Luva de vaqueta tamanho G', 2, 1, 'PR', 'Z', 2);
INSERT INTO VORNE_MAT.MATERIAL VALUES (103, 'Arruela lisa 8 mm', 1, 1, 'PC', NULL, 1);
INSERT INTO VORNE_MAT.MATERIAL VALUES (104, 'Rebite de repuxo 4,0 x 10', 1, 1, 'PC', 'X', NULL);
INSERT INTO VORNE_MAT.MATERIAL VALUES (105, 'Luva nitrílica tamanho M', 2, 1, 'PR', 'X', 2);
INSERT INTO VORNE_MAT.MATERIAL VALUES (106, 'Porca borboleta M6', 1, 2, 'PC', 'Y', 1);
INSERT INTO VORNE_MAT.MATERIAL VALUES (107, 'Parafuso Allen M6 x 20 inox', 1, 1, 'PC', 'Z', 1);
INSERT INTO VORNE_MAT.MATERIAL VALUES (108, 'Fita crepe 48 mm x 50 m', 3, 1, 'RL', 'X', 1);
-- (material, warehouse, minimum, maximum, address, balance, date of the balance)
INSERT INTO VORNE_MAT.ESTOQUE VALUES (100, 10, 50, 200, 101, 50, '2024-04-15 15:30:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (100, 20, 10, 100, NULL, 120, '2024-03-05 11:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (101, 10, 30, 60, 101, 45, '2024-02-01 14:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (101, 20, NULL, 40, NULL, 0, '2024-01-01 00:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (102, 30, 5, 20, NULL, 2, '2024-01-01 00:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (102, 10, 0, 0, NULL, NULL, NULL);
INSERT INTO VORNE_MAT.ESTOQUE VALUES (103, 10, 10, 20, 101, 1, '2024-01-01 00:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (104, 10, 10, 20, 101, 1, '2024-01-01 00:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (105, 10, 10, 20, NULL, 1, '2024-01-01 00:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (106, 20, 10, 20, 201, 5, '2024-04-01 16:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (107, 10, 5, 10, NULL, 3, '2024-01-01 00:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (108, 10, 5, 10, NULL, 4, '2024-01-01 00:00:00');
INSERT INTO VORNE_MAT.ESTOQUE VALUES (108, 20, 5, 10, NULL, 6, '2024-01-01 00:00:00');
-- 105 blocked; 106 blocked and unblocked on its latest date (active); 107 unblocked, then blocked.
INSERT INTO VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL VALUES (105, '2024-02-01 00:00:00', 'B', NULL);
INSERT INTO VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL VALUES (106, '2024-02-01 00:00:00', 'B', NULL);
INSERT INTO VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL VALUES (106, '2024-03-01 00:00:00', 'B', NULL);
INSERT INTO VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL VALUES (106, '2024-03-01 00:00:00', 'D', NULL);
INSERT INTO VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL VALUES (107, '2024-01-10 00:00:00', 'D', NULL);
INSERT INTO VORNE_MAT.HISTORICO_BLOQUEIO_MATERIAL VALUES (107, '2024-03-10 00:00:00', 'B', NULL);
-- Movements. Period analysed by the tests: 2024-01-15 to 2024-04-15, whole days.
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (1, 100, 10, '2024-01-14 23:00:00', 'S', 100, 'REQ-1');
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (2, 100, 10, '2024-02-10 09:00:00', 'S', 30, 'REQ-2');
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (3, 100, 10, '2024-03-01 08:00:00', 'E', 100, 'NF-3');
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (4, 100, 10, '2024-03-20 10:00:00', 'S', 60, 'REQ-4');
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (5, 100, 10, '2024-04-15 15:30:00', 'S', 30, 'REQ-5');
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (6, 100, 20, '2024-03-05 11:00:00', 'S', 45, 'REQ-6');
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (7, 101, 10, '2024-02-01 14:00:00', 'S', 9, 'REQ-7');
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (8, 106, 20, '2024-04-01 16:00:00', 'S', 12, 'REQ-8');
INSERT INTO VORNE_MAT.MOVIMENTO_ESTOQUE VALUES (9, 100, 30, '2024-04-16 00:00:00', 'S', 999, 'REQ-9');
-- Purchase orders: 1 open, 2 cancelled, 3 open but issued after the base date, 4 open (company 2).
INSERT INTO VORNE_MAT.PEDIDO_COMPRA VALUES (1, 1, '2024-04-10 10:00:00', 'Fornecedor A', 'A');
INSERT INTO VORNE_MAT.PEDIDO_COMPRA VALUES (2, 1, '2024-04-05 10:00:00', 'Fornecedor A', 'C');
INSERT INTO VORNE_MAT.PEDIDO_COMPRA VALUES (3, 1, '2024-04-20 10:00:00', 'Fornecedor B', 'A');
INSERT INTO VORNE_MAT.PEDIDO_COMPRA VALUES (4, 2, '2024-04-01 10:00:00', 'Fornecedor C', 'A');
INSERT INTO VORNE_MAT.PEDIDO_COMPRA_ITEM VALUES (1, 1, 100, 10, 150, 50);
INSERT INTO VORNE_MAT.PEDIDO_COMPRA_ITEM VALUES (1, 2, 100, 20, 30, 40);
INSERT INTO VORNE_MAT.PEDIDO_COMPRA_ITEM VALUES (2, 1, 100, 10, 999, 0);
INSERT INTO VORNE_MAT.PEDIDO_COMPRA_ITEM VALUES (3, 1, 100, 10, 7, 0);
INSERT INTO VORNE_MAT.PEDIDO_COMPRA_ITEM VALUES (4, 1, 102, 30, 18, 0);
-- Requisitions: 1 open, 2 closed.
INSERT INTO VORNE_MAT.SOLICITACAO_COMPRA VALUES (1, 1, '2024-04-12 09:00:00', 'Ana', 'A');
INSERT INTO VORNE_MAT.SOLICITACAO_COMPRA VALUES (2, 1, '2024-04-11 09:00:00', 'Ana', 'F');
INSERT INTO VORNE_MAT.SOLICITACAO_COMPRA_ITEM VALUES (1, 1, 100, 10, 40, 10);
INSERT INTO VORNE_MAT.SOLICITACAO_COMPRA_ITEM VALUES (1, 2, 101, 10, 5, 0);
INSERT INTO VORNE_MAT.SOLICITACAO_COMPRA_ITEM VALUES (2, 1, 100, 10, 500, 0);
)SQL"));
    // Few iterations: the fixture is rebuilt by many tests and the hash's strength is not
    // what they check.
    vorne::erp::addUser(db.handle(), kAna, QStringLiteral("Ana Souza"), kAnaPassword, 1000);
    vorne::erp::addUser(db.handle(), kBeto, QStringLiteral("Roberto Lima"), kBetoPassword, 1000);
    // Company 2 goes to Beto and not to Ana, so rows such as purchase order 4 can tell the two
    // users' rights apart.
    vorne::erp::grantCompany(db.handle(), kAna, 1);
    vorne::erp::grantCompany(db.handle(), kBeto, 1);
    vorne::erp::grantCompany(db.handle(), kBeto, 2);
    // Both roles share one password, but the grants below give Ana and Beto VORNE_USER alone.
    vorne::erp::setRolePassword(db.handle(), QStringLiteral("VORNE_USER"), kRolePassword, 1000);
    vorne::erp::setRolePassword(db.handle(), QStringLiteral("VORNE_ADMIN"), kRolePassword, 1000);
    vorne::erp::grantRole(db.handle(), kAna, QStringLiteral("VORNE_USER"));
    vorne::erp::grantRole(db.handle(), kBeto, QStringLiteral("VORNE_USER"));
    vorne::erp::addUser(db.handle(), kAdmin, QStringLiteral("Administrador"), kAdminPassword, 1000);
    vorne::erp::grantAdministrator(db.handle(), kAdmin);
    // Until this point other connections see none of the rows written since the BEGIN. The
    // connection closes when db goes out of scope.
    db.exec(QStringLiteral("COMMIT"));
}

// The library stays loaded after the constructor returns, because the bodies kept in the hashes
// run code that lives inside it.
RoutineModule::RoutineModule()
{
    // RTLD_NOW resolves the symbols at load time, so a missing one fails here and not in the
    // middle of a test. RTLD_LOCAL keeps the module's symbols out of the global lookup, which is
    // why the entry point is fetched through the handle.
    void *lib = dlopen(VORNE_ROUTINE_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        throw std::runtime_error(dlerror());
    // The lookup is by plain name, so the module has to export the function with C linkage and
    // with exactly the signature of this type.
    auto reg = reinterpret_cast<vorne_register_routines_fn>(dlsym(lib, "vorne_register_routines"));
    if (!reg)
        throw std::runtime_error("vorne_register_routines not exported");
    // The module calls addFunction, addProcedure and the two check setters on this object from
    // here. That works inside the constructor because the hashes are already built.
    reg(*this);
}

// The argument limits are dropped, so a test that calls a body directly must pass a fitting number
// of arguments itself. Registering a name again replaces the earlier body, and lookups must use
// upper case.
void RoutineModule::addFunction(const QString &name, int, int, vorne::db::FunctionBody body)
{
    functions.insert(name.toUpper(), std::move(body));
}

// Procedures have their own hash, so a function and a procedure may share a name without one
// replacing the other.
void RoutineModule::addProcedure(const QString &name, int, int, vorne::db::ProcedureBody body)
{
    procedures.insert(name.toUpper(), std::move(body));
}

// The user name is stored in upper case, so "beto" reaches the routines as "BETO". The session
// tables are created at once, before a routine can be handed this connection.
Connection::Connection(const QString &folder, const QString &user)
    : m_db(std::make_unique<vorne::erp::ErpDatabase>(folder)), m_user(user.toUpper())
{
    vorne::db::sqlite::createSessionTables(m_db->handle());
}

// Module state goes first because it may hold objects tied to the connection, such as prepared
// statements. The destructor releases the members in the same order, since m_moduleState is
// declared last. After this call sqlite() and statements() must not be used, as m_db is null.
void Connection::close()
{
    m_moduleState.reset();
    m_db.reset();
}

} // namespace erptest

/*
 * Gives the lookup tests one seeded database per program and drives their modal dialogs through Qt
 * events. The first prepararBanco call builds the folder, its rows and the data module; later
 * calls reuse them, so rows a test changes stay changed for the next one. Steps are queued with
 * aoMostrar before the dialog is opened and run inside its modal loop. The keyboard helpers act on
 * the focused widget, the mouse helpers on the grid they are given.
 */
#include "tests/lookup/lookup_support.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "data/U_DataModule_Library.h"
#include "erp/schema.h"
#include "platform/data_access/database.h"
#include "platform/data_access/query.h"
#include "platform/widgets/datagrid.h"
#include "tests/support/erp_fixture.h"

namespace lookuptest {

namespace {

std::unique_ptr<fixture::ErpFolder> g_erp;
std::unique_ptr<TDataModule_Library> g_dm;

// Tests compare exact codes and counts, so a new or renamed row can change their expected results.
// A doubled quote is SQL's escape: material 3 is stored as CAIXA D'AGUA 500L.
const char *const kLinhas = R"SQL(
INSERT INTO VORNE_MAT.FAMILIA (CODIGO_FAMILIA, NOME) VALUES (1, 'FIXADORES');
INSERT INTO VORNE_MAT.FAMILIA (CODIGO_FAMILIA, NOME) VALUES (2, 'HIDRÁULICA');
INSERT INTO VORNE_MAT.FAMILIA (CODIGO_FAMILIA, NOME) VALUES (3, 'ELÉTRICA');
INSERT INTO VORNE_MAT.MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_FAMILIA, CODIGO_GRUPO) VALUES
  (1, 'PARAFUSO SEXTAVADO 1/4', 1, 1),
  (2, 'Parafuso fenda 3/16', 1, 1),
  (3, 'CAIXA D''AGUA 500L', 2, 1),
  (4, 'DESCONTO 100% PECA', 2, 1),
  (5, 'CABO_FLEXIVEL 2,5MM', 3, 1),
  (6, 'TUBO -- PVC', 2, 1),
  (7, 'TAMPA /* CEGA */', 2, 1),
  (8, 'BARRA \ INOX', 1, 1),
  (9, 'CONEXÃO ÇÃ 90', 2, 1),
  (10, 'ARRUELA LISA', 1, 1),
  (11, 'ARRUELA PRESSAO', 1, 1),
  (12, '''; DROP TABLE VORNE_MAT.MATERIAL; --', 2, 1);
INSERT INTO VORNE_MAT.ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA, ATIVO) VALUES
  (1, 'CENTRAL', 1, 1), (2, 'OBRAS', 1, 1), (3, 'ANTIGO', 1, 0);
)SQL";

// The database and the data module go before the program ends, while Qt still runs.
class Ambiente : public ::testing::Environment {
public:
    void TearDown() override
    {
        // The module's connection uses the folder, so the module goes first.
        g_dm.reset();
        g_erp.reset();
    }
};
// Registered during static initialisation, before the tests run; GoogleTest owns and deletes the
// object.
const auto *const g_ambiente = ::testing::AddGlobalTestEnvironment(new Ambiente);

} // namespace

void prepararBanco()
{
    // g_dm is assigned last, so a set-up that throws midway is started again by the next call.
    if (g_dm)
        return;
    fixture::application();
    g_erp = std::make_unique<fixture::ErpFolder>();
    {
        vorne::erp::ErpDatabase direto(g_erp->folder());
        direto.exec(QString::fromUtf8(kLinhas));
    }
    // "Data_Base" logs on by itself with the fixture's settings.
    g_dm = std::make_unique<TDataModule_Library>();
}

int totalMateriais()
{
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("SELECT COUNT(*) N FROM VORNE_MAT.MATERIAL"));
    q.open();
    return int(q.field(0).asInteger());
}

void aoMostrar(QDialog *janela, std::function<void()> passos)
{
    // The zero timer fires only once an event loop runs, so this returns at once. Whatever the
    // steps capture by reference must outlive the dialog's modal loop.
    QTimer::singleShot(0, janela, [janela, passos] {
        if (!QTest::qWaitForWindowActive(janela))
            ADD_FAILURE() << "the dialog did not become active";
        passos();
        if (janela->isVisible()) {
            ADD_FAILURE() << "the steps left the dialog open";
            janela->reject();
        }
    });
}

void tecla(Qt::Key key, Qt::KeyboardModifiers mod)
{
    QWidget *alvo = QApplication::focusWidget();
    // A failed ASSERT leaves only this helper; the caller's remaining steps still run.
    ASSERT_NE(alvo, nullptr);
    QTest::keyClick(alvo, key, mod);
}

void digitar(const QString &texto)
{
    QWidget *alvo = QApplication::focusWidget();
    ASSERT_NE(alvo, nullptr);
    for (const QChar c : texto) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(alvo, char(c.unicode()));
        } else {
            // Accented letters: the key of the upper-case letter, carrying the typed text.
            const auto codigo = Qt::Key(c.toUpper().unicode());
            // For "ç" the key code is that of "Ç" (0xC7) while the text stays "ç", so the typed
            // case is kept.
            QTest::sendKeyEvent(QTest::Press, alvo, codigo, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, alvo, codigo, QString(c), Qt::NoModifier);
        }
    }
}

void clicarTitulo(vorne::ui::DataGrid *grid, int c)
{
    QHeaderView *h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(c) + 5, h->height() / 2));
}

void clicarCelula(vorne::ui::DataGrid *grid, int linha, int c)
{
    const QRect r = grid->visualRect(grid->model()->index(linha, c));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

void clicarDuasVezes(vorne::ui::DataGrid *grid, int linha, int c)
{
    const QRect r = grid->visualRect(grid->model()->index(linha, c));
    // A real double click begins with an ordinary click, so one is sent first.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

QStringList coluna(vorne::ui::DataGrid *grid, int c)
{
    QStringList valores;
    // Reads the model rather than the painted cells, so hidden columns count in the index: with
    // ROWID hidden at 1, the next column is still 2.
    for (int r = 0; r < grid->gridModel()->rowCount(); ++r)
        valores << vorne::ui::cellText(grid->gridModel()->value(r, c));
    return valores;
}

} // namespace lookuptest

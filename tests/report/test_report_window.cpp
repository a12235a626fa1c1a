// The filter window of the stock report driven by real key and mouse events: defaults, tab
// order and Enter, kind and break boxes, the exit checks of the code fields with their
// names from the fixture, the company rights and the address warning, and the lookup
// buttons and F3 with the real dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "platform/data_access/query.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/radiogroup.h"
#include "platform/widgets/toolbar.h"
#include "tests/report/report_fixture.h"

using namespace reporttest;

namespace {

const QString Todos = QStringLiteral("< Todos >");

// Reads the freshly opened window before any input, then walks the focus through it. The order
// matters, because leaving a field runs its exit check and could change the labels read first.
TEST_F(ReportTest, ValoresIniciaisEOrdemDeTabulacao)
{
    TF_Rel_Estoque_Novo &w = janela();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatório Estoque Mínimo"));
    EXPECT_TRUE(w.rbMinimo->isChecked());
    EXPECT_EQ(w.ComboBox1->currentText(), QStringLiteral("3"));
    EXPECT_EQ(w.ComboBox1->count(), 12);
    EXPECT_EQ(w.Label6->text(), QStringLiteral("< Todas >"));
    for (QLabel *l : {w.Label10, w.lblEndereco, w.Label11, w.Label12, w.Label3, w.lblNomeMaterial})
        EXPECT_EQ(l->text(), Todos) << l->objectName().toStdString();
    for (vorne::ui::NumberEdit *e : std::initializer_list<vorne::ui::NumberEdit *>{w.Edit5, w.Edit1, w.edtEndereco, w.Edit2, w.Edit3, w.Edit4, w.edtMaterial}) {
        EXPECT_EQ(e->text(), QString()) << e->objectName().toStdString();  // 0 shows nothing
        // Of the seven code fields only Edit5 has two decimal places; the display format is the
        // same for all of them.
        EXPECT_EQ(e->decimalPlaces(), e == w.Edit5 ? 2 : 0);
        EXPECT_EQ(e->displayFormat(), QStringLiteral("0"));
    }
    EXPECT_FALSE(w.Edit3->isEnabled());
    EXPECT_FALSE(w.SpeedButton3->isEnabled());
    EXPECT_TRUE(w.CbMateriaisAtivos->isChecked());
    EXPECT_TRUE(w.Check_X->isChecked() && w.Check_Y->isChecked() && w.Check_Z->isChecked());
    EXPECT_TRUE(w.cbAlmoxarifado->isChecked() && w.cbFamiliaGrupo->isChecked());
    EXPECT_FALSE(w.cbMinimo0->isChecked());
    EXPECT_EQ(w.RDuracao->itemIndex(), 0);
    EXPECT_EQ(w.RDuracao->items(), (QStringList{QStringLiteral("Dias"), QStringLiteral("Meses ")}));
    EXPECT_EQ(w.rgOrdenacao->itemIndex(), 0);
    EXPECT_TRUE(w.B_Visualiza->isEnabled() && w.B_Imprime->isEnabled());
    // The window's SQL text starts equal to the statement of Q_Relatorio, and opening the window
    // must not run that query.
    EXPECT_EQ(w.SQL, w.Q_Relatorio.text());
    EXPECT_FALSE(w.Q_Relatorio.isOpen());

    // Tab and Enter walk the same order; the disabled group field is skipped.
    ASSERT_EQ(QApplication::focusWidget(), w.Edit5);
    // The visited widgets are collected and compared as one list, so a failure shows the whole
    // route instead of only the first wrong stop.
    QList<QWidget *> visitados;
    for (int i = 0; i < 10; ++i) {
        // Even steps press Enter and odd steps press Tab: Edit5 to Edit1 by Enter, Edit1 to
        // edtEndereco by Tab, and so on. Each key goes to whatever has the focus now, so one wrong
        // stop shifts all the later ones.
        QTest::keyClick(QApplication::focusWidget(), i % 2 ? Qt::Key_Tab : Qt::Key_Return);
        visitados << QApplication::focusWidget();
    }
    // Edit3 would stand between Edit2 and Edit4; it is absent because the family is still 0 and
    // the group field is disabled.
    const QList<QWidget *> esperados{w.Edit1, w.edtEndereco, w.Edit2, w.Edit4, w.edtMaterial,
                                     w.ComboBox1, w.CbMateriaisAtivos, w.Check_X, w.Check_Y, w.Check_Z};
    EXPECT_EQ(visitados, esperados);
}

TEST_F(ReportTest, TipoMudaOTituloEQuebrasFicamMarcadas)
{
    TF_Rel_Estoque_Novo &w = janela();
    QTest::mouseClick(w.rbMaximo, Qt::LeftButton);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatório Estoque Máximo"));
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatório Estoque"));
    QTest::mouseClick(w.rbMinimo, Qt::LeftButton);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatório Estoque Mínimo"));

    // Both break boxes start checked, so clearing one is allowed and leaves the other alone.
    QTest::mouseClick(w.cbAlmoxarifado, Qt::LeftButton);
    EXPECT_FALSE(w.cbAlmoxarifado->isChecked());
    EXPECT_TRUE(w.cbFamiliaGrupo->isChecked());
    // This click would leave no break at all. The window keeps at least one box checked by turning
    // the warehouse box on again.
    QTest::mouseClick(w.cbFamiliaGrupo, Qt::LeftButton);  // the other comes back
    EXPECT_FALSE(w.cbFamiliaGrupo->isChecked());
    EXPECT_TRUE(w.cbAlmoxarifado->isChecked());
    // The same rule from the other side: the warehouse box is now the only one checked, so
    // clearing it brings the family box back.
    QTest::mouseClick(w.cbAlmoxarifado, Qt::LeftButton);
    EXPECT_FALSE(w.cbAlmoxarifado->isChecked());
    EXPECT_TRUE(w.cbFamiliaGrupo->isChecked());
}

// One case of the exit check. Widgets are given by object name because the table is built before
// any window exists; the test looks them up when it runs.
struct Saida {
    const char *nome;
    QStringList antes;  // "field=code" typed first, each left with Tab
    const char *campo;
    const char *codigo;
    const char *rotulo;
    QString esperado;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const Saida &s, std::ostream *os) { *os << s.nome; }

// clang-format off
const Saida kSaidas[] = {
    {"empresa", {}, "Edit5", "1", "Label6", QStringLiteral("Metalúrgica Teste Ltda.")},
    {"empresa_zero", {}, "Edit5", "0", "Label6", QStringLiteral("< Todas >")},
    {"almoxarifado", {}, "Edit1", "20", "Label10", QStringLiteral("Depósito Norte")},
    // A code that is not found leaves the name empty, without a message.
    {"almoxarifado_inexistente", {}, "Edit1", "99", "Label10", QString()},
    {"endereco_qualquer_almoxarifado", {}, "edtEndereco", "201", "lblEndereco", QStringLiteral("Rua 1 - Prateleira 1")},
    {"endereco_do_almoxarifado", {QStringLiteral("Edit1=10")}, "edtEndereco", "101", "lblEndereco", QStringLiteral("Corredor A - Estante 01")},
    {"familia", {}, "Edit2", "3", "Label11", QStringLiteral("Embalagens")},
    {"grupo_da_familia", {QStringLiteral("Edit2=1")}, "Edit3", "2", "Label12", QStringLiteral("Porcas")},
    {"grupo_de_outra_familia", {QStringLiteral("Edit2=3")}, "Edit3", "2", "Label12", QString()},
    {"identificacao", {}, "Edit4", "2", "Label3", QStringLiteral("Matéria-prima")},
    {"material", {}, "edtMaterial", "108", "lblNomeMaterial", QStringLiteral("Fita crepe 48 mm x 50 m")},
    {"material_da_familia_e_grupo", {QStringLiteral("Edit2=1"), QStringLiteral("Edit3=2")}, "edtMaterial", "106", "lblNomeMaterial", QStringLiteral("Porca borboleta M6")},
    {"material_de_outro_grupo", {QStringLiteral("Edit2=1"), QStringLiteral("Edit3=2")}, "edtMaterial", "100", "lblNomeMaterial", QString()},
    {"material_zero", {}, "edtMaterial", "0", "lblNomeMaterial", Todos},
};
// clang-format on

class SaidaDoCampo : public ReportTest, public ::testing::WithParamInterface<Saida> {};

// Types the preparing codes, then the code under test, and reads the label. Group 2 shows the
// dependence: after "Edit2=1" it is "Porcas", after "Edit2=3" the same code gives an empty name.
TEST_P(SaidaDoCampo, MostraONomeDoCodigo)
{
    const Saida &s = GetParam();
    TF_Rel_Estoque_Novo &w = janela();
    for (const QString &a : s.antes) {
        // "Edit2=1" becomes the object name "Edit2" and the text "1". The order of the entries
        // counts: the family has to come before the group, whose field is disabled until a family
        // is set.
        const QStringList par = a.split(QLatin1Char('='));
        digitar(w.findChild<QWidget *>(par[0]), par[1]);
    }
    digitar(w.findChild<QWidget *>(QLatin1String(s.campo)), QLatin1String(s.codigo));
    EXPECT_EQ(w.findChild<QLabel *>(QLatin1String(s.rotulo))->text(), s.esperado);
    // Holds for the not-found cases too: an unknown code only empties the label here, unlike an
    // unknown address, which warns.
    EXPECT_TRUE(mensagens->messages().isEmpty());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The case name becomes the end of the test name, so it must be unique in the table and made of
// letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Fixture, SaidaDoCampo, ::testing::ValuesIn(kSaidas),
                         [](const auto &info) { return std::string(info.param.nome); });

// An address that is inactive or of another warehouse: a warning, and the focus stays.
TEST_F(ReportTest, EnderecoNaoLocalizadoSegueNoCampo)
{
    TF_Rel_Estoque_Novo &w = janela();
    // The first pair sets no warehouse, so 102 can only fail for being inactive. The second uses
    // 201, which is found when no warehouse is set, and fails because the warehouse is 10.
    for (const auto &[almox, endereco] : {std::pair{"0", "102"}, std::pair{"10", "201"}}) {
        digitar(w.Edit1, QLatin1String(almox));
        // In the second round the focus starts in the address field, still holding the refused
        // 102. Clearing after the warehouse is typed keeps messages raised on the way there out of
        // the count below.
        mensagens->clear();
        digitar(w.edtEndereco, QLatin1String(endereco));
        ASSERT_EQ(mensagens->messages().size(), 1) << endereco;
        EXPECT_EQ(mensagens->messages()[0].kind, vorne::ui::MessageKind::Warning);
        EXPECT_EQ(mensagens->messages()[0].text, QStringLiteral("Endereço Almoxarifado não localizado!"));
        EXPECT_EQ(QApplication::focusWidget(), w.edtEndereco);
        EXPECT_EQ(w.lblEndereco->text(), QString());
        EXPECT_TRUE(erros.isEmpty());
    }
    // A report button pressed meanwhile does not start the run.
    mensagens->clear();
    // The refused address is still in the field, so trying to print brings its single warning
    // again, yields no text and leaves the query closed.
    EXPECT_TRUE(imprimirTexto().isEmpty());
    EXPECT_EQ(mensagens->messages().size(), 1);
    EXPECT_FALSE(w.Q_Relatorio.isOpen());
}

// A company without rights is handled differently from a refused address: the message is an error,
// and the label keeps its former text instead of being emptied. The typed 2 stays in the field so
// that the user can correct it.
TEST_F(ReportTest, EmpresaSemDireitosVoltaAoCampo)
{
    TF_Rel_Estoque_Novo &w = janela();
    digitar(w.Edit5, QStringLiteral("2"));
    ASSERT_EQ(mensagens->messages().size(), 1);
    EXPECT_EQ(mensagens->messages()[0].kind, vorne::ui::MessageKind::Error);
    EXPECT_EQ(mensagens->messages()[0].text, QStringLiteral("Você não possui direitos para a Empresa Digitada !"));
    EXPECT_EQ(QApplication::focusWidget(), w.Edit5);
    EXPECT_EQ(w.Edit5->value(), 2);
    EXPECT_EQ(w.Label6->text(), QStringLiteral("< Todas >"));
}

// Family 0 disables the group again and takes its code back to 0, so no group filter hides
// behind "< Todos >"; typing in family or group resets the material.
TEST_F(ReportTest, FamiliaEGrupoControlamGrupoEMaterial)
{
    TF_Rel_Estoque_Novo &w = janela();
    digitar(w.Edit2, QStringLiteral("1"));
    EXPECT_TRUE(w.Edit3->isEnabled());
    EXPECT_TRUE(w.SpeedButton3->isEnabled());
    EXPECT_EQ(w.Label12->text(), QString());
    digitar(w.Edit3, QStringLiteral("2"));
    digitar(w.edtMaterial, QStringLiteral("106"));
    ASSERT_EQ(w.lblNomeMaterial->text(), QStringLiteral("Porca borboleta M6"));
    // Single keys are used here so that the focus stays in the group field: 2 becomes 21, and the
    // material must be reset by the edit itself, before any exit check of the group.
    QTest::mouseClick(w.Edit3, Qt::LeftButton);
    QTest::keyClick(w.Edit3, Qt::Key_End);
    QTest::keyClick(w.Edit3, Qt::Key_1);
    EXPECT_EQ(w.edtMaterial->value(), 0);
    EXPECT_EQ(w.lblNomeMaterial->text(), Todos);
    // Gives the material a value other than 0 again; otherwise the reset by the family field below
    // would pass without proving anything.
    digitar(w.edtMaterial, QStringLiteral("100"));
    QTest::mouseClick(w.Edit2, Qt::LeftButton);
    QTest::keyClick(w.Edit2, Qt::Key_End);
    // Removes the only digit, so the family becomes 0. The material is reset at once, but the
    // group is checked only after the Tab below, which runs the family's exit check.
    QTest::keyClick(w.Edit2, Qt::Key_Backspace);
    EXPECT_EQ(w.edtMaterial->value(), 0);
    EXPECT_EQ(w.lblNomeMaterial->text(), Todos);
    QTest::keyClick(w.Edit2, Qt::Key_Tab);
    EXPECT_FALSE(w.Edit3->isEnabled());
    EXPECT_FALSE(w.SpeedButton3->isEnabled());
    EXPECT_EQ(w.Label12->text(), Todos);
    EXPECT_EQ(w.Edit3->value(), 0);
}

// ---------------------------------------------------------------------------------------------
// Lookups

// Runs `passos` on the modal dialog that the action opens; fails when none opens.
void noDialogo(const std::function<void()> &acao, const std::function<void(QWidget *)> &passos)
{
    // The action blocks while its modal dialog is open, so the steps cannot simply follow it. A
    // timer, served by the dialog's own event loop, finds the dialog and runs them from inside.
    bool aberto = false;
    QTimer relogio;
    relogio.setInterval(10);
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        QWidget *d = QApplication::activeModalWidget();
        // Not ready yet: the timer keeps running and the next tick, 10 ms later, tries again.
        if (!d || !d->isVisible() || !QTest::qWaitForWindowActive(d))
            return;
        // Stopped before the steps run, because they process events themselves and another tick
        // would start them a second time on the same dialog.
        relogio.stop();
        aberto = true;
        passos(d);
        // A dialog left open would keep the action from returning and hang the test program. It is
        // reported and rejected instead; this also covers steps that ended early on a failed
        // ASSERT.
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            static_cast<QDialog *>(d)->reject();
        }
    });
    relogio.start();
    acao();
    // Needed when no dialog opened: the timer is then still running.
    relogio.stop();
    EXPECT_TRUE(aberto) << "no dialog opened";
}

// The row of the grid whose column holds the text.
int linhaCom(vorne::ui::DataGrid *grade, int coluna, const QString &texto)
{
    // Compares the text as the grid shows it, not the raw value, and returns the first match; -1
    // means no row has it.
    for (int r = 0; r < grade->gridModel()->rowCount(); ++r)
        if (vorne::ui::cellText(grade->gridModel()->value(r, coluna)) == texto)
            return r;
    return -1;
}

// One field with its lookup: the modifiers held with F3, the object name of the dialog expected
// and a piece of its SQL that shows the right filter was applied.
struct F3 {
    const char *campo;
    Qt::KeyboardModifiers modificador;
    const char *dialogo;
    const char *trecho;  // part of the statement the dialog runs
};

void PrintTo(const F3 &f, std::ostream *os) { *os << f.campo << '_' << int(f.modificador); }

// clang-format off
const F3 kF3[] = {
    {"Edit5", Qt::NoModifier, "F_PesquisaGlobal2", "where vorne.permissao_empresa(empresa.codigo_empresa) = 1"},
    {"Edit1", Qt::ShiftModifier, "F_PesquisaGlobal5Report", "FROM VORNE_MAT.ALMOXARIFADO"},
    {"edtEndereco", Qt::ControlModifier, "F_PesquisaGlobal2", "union all SELECT 0, '<Todos>' FROM dual) TMP"},
    {"Edit2", Qt::AltModifier, "F_PesquisaGlobal", "FROM VORNE_MAT.Familia"},
    {"Edit3", Qt::ShiftModifier | Qt::ControlModifier, "F_PesquisaGlobal", "and codigo_familia = 1"},
    {"Edit4", Qt::NoModifier, "F_PesquisaGlobal2", "FROM VORNE_MAT.IDENTIFICACAO"},
    {"edtMaterial", Qt::ControlModifier, "F_PesquisaGlobal2", "FROM VORNE_MAT.MATERIAL WHERE CODIGO_FAMILIA = 1"},
};
// clang-format on

class TeclaF3 : public ReportTest, public ::testing::WithParamInterface<F3> {};

// F3 opens the field's lookup whatever the modifiers; cancelling changes nothing.
TEST_P(TeclaF3, AbreAPesquisaDoCampo)
{
    const F3 &f = GetParam();
    TF_Rel_Estoque_Novo &w = janela();
    // Family 1 comes first for every case: it enables the group field, and the group and material
    // statements are expected to filter by it.
    digitar(w.Edit2, QStringLiteral("1"));
    auto *campo = w.findChild<vorne::ui::NumberEdit *>(QLatin1String(f.campo));
    QTest::mouseClick(campo, Qt::LeftButton);
    const double antes = campo->value();
    noDialogo([&] { QTest::keyClick(campo, Qt::Key_F3, f.modificador); },
              [&](QWidget *d) {
                  EXPECT_EQ(d->objectName(), QLatin1String(f.dialogo));
                  // The dialogs are global objects, each with its own Query member, so the open
                  // one is recognised by its pointer.
                  vorne::db::Query *q = d == F_PesquisaGlobal ? F_PesquisaGlobal->Query
                                        : d == F_PesquisaGlobal2 ? F_PesquisaGlobal2->Query
                                                                 : F_PesquisaGlobal5Report->Query;
                  EXPECT_TRUE(q->sql().contains(QLatin1String(f.trecho))) << q->sql().toStdString();
                  // Cancelling also closes the dialog, which noDialogo requires of its steps.
                  QTest::mouseClick(d->findChild<QToolButton *>(QStringLiteral("B_Cancela")), Qt::LeftButton);
              });
    EXPECT_EQ(campo->value(), antes);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// The field name alone is enough as the test name because each field occurs once in kF3.
INSTANTIATE_TEST_SUITE_P(Campos, TeclaF3, ::testing::ValuesIn(kF3),
                         [](const auto &info) { return std::string(info.param.campo); });

// A code chosen in a lookup goes into the field and its exit check names it.
TEST_F(ReportTest, PesquisasPreenchemOCampo)
{
    // The steps build on each other: the family and group chosen first limit the materials, and
    // the warehouse chosen later limits the addresses. Moving a block changes what the next lists
    // contain.
    TF_Rel_Estoque_Novo &w = janela();
    // Family through the simple dialog (result column 2, "Código").
    noDialogo([&] { QTest::mouseClick(w.SpeedButton2, Qt::LeftButton); }, [&](QWidget *) {
        const int r = linhaCom(F_PesquisaGlobal->DBGrid1, 0, QStringLiteral("Fixadores"));
        // A failed ASSERT only leaves this lambda, not the test; noDialogo then closes the dialog
        // and the checks after it still run.
        ASSERT_GE(r, 0);
        F_PesquisaGlobal->DBGrid1->setCurrentRow(r);
        QTest::mouseClick(F_PesquisaGlobal->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(w.Edit2->value(), 1);
    EXPECT_EQ(w.Label11->text(), QStringLiteral("Fixadores"));
    EXPECT_TRUE(w.Edit3->isEnabled());
    // The button put the focus into its field first.
    EXPECT_EQ(w.focusWidget(), w.Edit2);

    // Material of family 1 and group 2 only.
    digitar(w.Edit3, QStringLiteral("2"));
    noDialogo([&] { QTest::mouseClick(w.btnMaterial, Qt::LeftButton); }, [&](QWidget *) {
        vorne::ui::DataGrid *g = F_PesquisaGlobal2->DBGrid1;
        QStringList codigos;
        for (int r = 0; r < g->gridModel()->rowCount(); ++r)
            codigos << vorne::ui::cellText(g->gridModel()->value(r, 0));
        // Sorted so that the check is about which materials are offered, not the order in which
        // the grid shows them.
        codigos.sort();
        EXPECT_EQ(codigos, (QStringList{QStringLiteral("101"), QStringLiteral("106")}));
        g->setCurrentRow(linhaCom(g, 0, QStringLiteral("106")));
        QTest::mouseClick(F_PesquisaGlobal2->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(w.edtMaterial->value(), 106);
    EXPECT_EQ(w.lblNomeMaterial->text(), QStringLiteral("Porca borboleta M6"));

    // Warehouse through the multi-select dialog: the first chosen code.
    noDialogo([&] { QTest::mouseClick(w.SpeedButton1, Qt::LeftButton); }, [&](QWidget *) {
        vorne::ui::DataGrid *g = F_PesquisaGlobal5Report->cxGrid1;
        // In this dialog the code stands in column 1, whereas the address and material lists have
        // it in column 0.
        const int r = linhaCom(g, 1, QStringLiteral("20"));
        ASSERT_GE(r, 0);
        g->setCurrentRow(r);
        QTest::mouseClick(F_PesquisaGlobal5Report->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(w.Edit1->value(), 20);
    EXPECT_EQ(w.Label10->text(), QStringLiteral("Depósito Norte"));

    // Accepting when the search left no row is no choice: nothing changes, no error.
    noDialogo([&] { QTest::mouseClick(w.SpeedButton1, Qt::LeftButton); }, [&](QWidget *) {
        // A search text that matches nothing empties the grid, so OK is pressed with no row to
        // take a code from; warehouse 20 from the step before must survive.
        F_PesquisaGlobal5Report->Word_Search->setText(QStringLiteral("nenhum almoxarifado assim"));
        QTest::mouseClick(F_PesquisaGlobal5Report->B_Localiza, Qt::LeftButton);
        EXPECT_EQ(F_PesquisaGlobal5Report->cxGrid1->gridModel()->rowCount(), 0);
        QTest::mouseClick(F_PesquisaGlobal5Report->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(w.Edit1->value(), 20);
    EXPECT_EQ(w.Label10->text(), QStringLiteral("Depósito Norte"));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();

    // The address list offers "<Todos>" as 0.
    noDialogo([&] { QTest::mouseClick(w.btnEndereco, Qt::LeftButton); }, [&](QWidget *) {
        vorne::ui::DataGrid *g = F_PesquisaGlobal2->DBGrid1;
        EXPECT_EQ(linhaCom(g, 0, QStringLiteral("101")), -1);  // another warehouse's
        const int r = linhaCom(g, 1, QStringLiteral("<Todos>"));
        ASSERT_GE(r, 0);
        g->setCurrentRow(r);
        QTest::mouseClick(F_PesquisaGlobal2->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(w.edtEndereco->value(), 0);
    EXPECT_EQ(w.lblEndereco->text(), Todos);

    // Company: only those the user has rights to.
    noDialogo([&] { QTest::mouseClick(w.SpeedButton5, Qt::LeftButton); }, [&](QWidget *) {
        // Company 2, refused when typed, is not offered here. With a single row, OK is pressed
        // without choosing one, and company 1 is taken.
        EXPECT_EQ(F_PesquisaGlobal2->DBGrid1->gridModel()->rowCount(), 1);
        QTest::mouseClick(F_PesquisaGlobal2->B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(w.Edit5->value(), 1);
    EXPECT_EQ(w.Label6->text(), QStringLiteral("Metalúrgica Teste Ltda."));
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    // The messages are not cleared during this test, so this covers every lookup above.
    EXPECT_TRUE(mensagens->messages().isEmpty());
}

} // namespace

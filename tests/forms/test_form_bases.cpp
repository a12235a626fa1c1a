// The window bases with real offscreen windows and real key events: Enter as Tab, the grid's
// next column, the memo's line break, Esc, and the print-form base's guarded buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/U_Print_Form.h"
#include "forms/U_Single_Form5.h"
#include "platform/core/exception.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/toolbar.h"
#include "tests/support/application.h"

namespace {

// SetUp calls this before each test body, because Qt needs a QApplication before the first widget
// is built.
QApplication &app() { return fixture::application(); }

// A failed ASSERT_TRUE in a void helper returns from the helper only: the calling test is marked
// failed but carries on with its next line.
void mostrar(QWidget *janela)
{
    ASSERT_TRUE(fixture::showActive(janela));
}

// Focus can arrive a little after setFocus, so this waits until the application reports exactly
// this control as its focus widget. Without the wait, a later comparison with focusWidget() could
// still see the previous control.
void focar(QWidget *controle)
{
    controle->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == controle; }));
}

// A data-entry window of the TF_Single_Form5 kind: an edit, a grid and a memo.
class Cadastro : public TF_Single_Form5 {
public:
    // The controls are created in the order edit, grade, memo, depois. Qt's default tab order
    // follows creation order, so moving on from edit has to land on grade. Creating them in
    // another order would break the first test.
    Cadastro()
    {
        auto *layout = new QVBoxLayout(clientArea());
        edit = new QLineEdit(clientArea());
        grade = new vorne::ui::DataGrid(clientArea());
        // Three columns make index 2 the last one, which the wrap-around step in the first test
        // relies on.
        grade->setColumns({{QStringLiteral("A")}, {QStringLiteral("B")}, {QStringLiteral("C")}});
        grade->setRows({{1, 2, 3}, {4, 5, 6}});
        memo = new QPlainTextEdit(clientArea());
        depois = new QLineEdit(clientArea());
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(grade),
                           static_cast<QWidget *>(memo), static_cast<QWidget *>(depois)})
            layout->addWidget(w);
    }
    // These pointers are for access only: the client area is the Qt parent of the four controls
    // and deletes them with the window.
    QLineEdit *edit;
    vorne::ui::DataGrid *grade;
    QPlainTextEdit *memo;
    QLineEdit *depois;
};

class FormBases : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    // A test's window is a local variable, so it is gone by the time this runs. Top-level widgets
    // that remain must be hidden, otherwise a window has outlived its test.
    void TearDown() override { EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() || allHidden()); }
    static bool allHidden()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                return false;
        return true;
    }
};

TEST_F(FormBases, SingleFormEnterMovesOnButGridAndMemoKeepIt)
{
    Cadastro janela;
    mostrar(&janela);

    // Enter in an edit moves to the next control, as Tab would.
    focar(janela.edit);
    QTest::keyClick(janela.edit, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), janela.grade);

    // In the grid's last column Enter selects the first column and the grid keeps the focus.
    janela.grade->setSelectedColumn(2);
    // With column 2 selected, the first Enter wraps to column 0 and the second steps on to column
    // 1. Checking both shows that the wrap is a special case of moving right and not a fixed jump
    // to the start.
    QTest::keyClick(janela.grade, Qt::Key_Return);
    EXPECT_EQ(janela.grade->selectedColumn(), 0);
    EXPECT_EQ(QApplication::focusWidget(), janela.grade);
    QTest::keyClick(janela.grade, Qt::Key_Return);
    EXPECT_EQ(janela.grade->selectedColumn(), 1);

    // The memo takes the Enter as a line break.
    focar(janela.memo);
    QTest::keyClicks(janela.memo, QStringLiteral("linha"));
    QTest::keyClick(janela.memo, Qt::Key_Return);
    QTest::keyClicks(janela.memo, QStringLiteral("outra"));
    EXPECT_EQ(janela.memo->toPlainText(), QStringLiteral("linha\noutra"));
    EXPECT_EQ(QApplication::focusWidget(), janela.memo);
}

TEST_F(FormBases, SingleFormClosesWithEscAndWithTheButton)
{
    // The window closes in each pass, so a new one is built for the second way of closing.
    for (const bool porEsc : {true, false}) {
        Cadastro janela;
        mostrar(&janela);
        // Esc is sent to a child control, so the test also covers the key reaching the form from
        // inside its client area.
        focar(janela.edit);
        if (porEsc)
            QTest::keyClick(janela.edit, Qt::Key_Escape);
        else
            QTest::mouseClick(janela.B_Sair, Qt::LeftButton);
        EXPECT_FALSE(janela.isVisible()) << (porEsc ? "Esc" : "B_Sair");
    }
}

TEST_F(FormBases, SingleFormLayout)
{
    Cadastro janela;
    EXPECT_EQ(janela.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(janela.B_Sair->hint(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(janela.B_Sair->size(), QSize(65, 26));
    // Without a focus policy, a mouse click on the button does not pull the focus out of the field
    // being edited.
    EXPECT_EQ(janela.B_Sair->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(janela.Panel_ToolBar->height(), 37);
    // The close button is the first thing on the bar, before the separator panel.
    const QLayout *barra = janela.Panel_ToolBar->ToolBar1->layout();
    // Must be fatal: the next line dereferences the layout.
    ASSERT_NE(barra, nullptr);
    EXPECT_EQ(barra->itemAt(0)->widget(), janela.B_Sair);
    EXPECT_EQ(janela.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(janela.windowFlags() & Qt::WindowMaximizeButtonHint);
}

// A report window of the TF_Print_Form kind whose actions the tests control.
class Relatorio : public TF_Print_Form {
public:
    using Acao = std::function<void(QObject *)>;
    // The base class is constructed first, so both lambdas exist before m_acao and the counters
    // do. They capture only this and look the members up when called, which is valid once
    // construction has finished.
    explicit Relatorio(Acao acao)
        : TF_Print_Form(nullptr, [this](QObject *s) { executar(s); }, [this](QObject *s) { executar(s); }),
          m_acao(std::move(acao))
    {
        auto *layout = new QVBoxLayout(clientArea());
        codigo = new QLineEdit(clientArea());
        memo = new QPlainTextEdit(clientArea());
        outro = new QLineEdit(clientArea());
        layout->addWidget(codigo);
        layout->addWidget(memo);
        layout->addWidget(outro);
    }
    // Both report callbacks end here. The call is counted and its sender and guard state recorded
    // before the action runs, so an action that throws or re-enters has still been counted.
    void executar(QObject *sender)
    {
        ++chamadas;
        remetentes << sender;
        // Sampled while the click is being handled. After the click returns the guard should be
        // false again, so this is the only record that it was set.
        clicadoDurante = botaoClicado();
        // A window built with nullptr has an empty std::function, and calling that would throw;
        // such windows only record.
        if (m_acao)
            m_acao(sender);
    }
    QLineEdit *codigo;
    QPlainTextEdit *memo;
    QLineEdit *outro;
    int chamadas = 0;
    QList<QObject *> remetentes;
    bool clicadoDurante = false;

private:
    Acao m_acao;
};

TEST_F(FormBases, PrintFormLayoutAndRightsCheckOnShow)
{
    Relatorio janela(nullptr);
    EXPECT_EQ(janela.windowTitle(), QStringLiteral("Relatorio"));
    const struct {
        vorne::ui::ToolButton *botao;
        const char *texto;
        const char *dica;
    } botoes[] = {{janela.B_Visualiza, "&Visualiza", "Exibe o relatório no vídeo"},
                  {janela.B_Imprime, "&Imprime", "Imprime o relatório"},
                  {janela.B_Sair, "&Sair", "Fecha a tela"}};
    for (const auto &b : botoes) {
        EXPECT_EQ(b.botao->text(), QString::fromUtf8(b.texto));
        EXPECT_EQ(b.botao->hint(), QString::fromUtf8(b.dica));
        EXPECT_EQ(b.botao->size(), QSize(80, 26));
    }
    // Both buttons are switched off first, so that finding them enabled after the show proves that
    // showing did it.
    janela.B_Visualiza->setEnabled(false);
    janela.B_Imprime->setEnabled(false);
    mostrar(&janela);
    // The rights check grants printing, so showing enables both report buttons.
    EXPECT_TRUE(janela.B_Visualiza->isEnabled());
    EXPECT_TRUE(janela.B_Imprime->isEnabled());
    // Imprime starts 80 pixels after Visualiza, exactly one button width, so the two touch. Sair
    // starts at 168, which is two widths of 80 plus a gap of 8.
    EXPECT_EQ(janela.B_Imprime->x() - janela.B_Visualiza->x(), 80);
    EXPECT_EQ(janela.B_Sair->x() - janela.B_Visualiza->x(), 168);
}

// The opposite of the TF_Single_Form5 behaviour: here the memo gets no line break, and Enter moves
// from it to outro, the control created after it.
TEST_F(FormBases, PrintFormEnterMovesOnEvenFromAMemo)
{
    Relatorio janela(nullptr);
    mostrar(&janela);
    focar(janela.memo);
    QTest::keyClick(janela.memo, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), janela.outro);
    EXPECT_EQ(janela.memo->toPlainText(), QString());
}

TEST_F(FormBases, GuardedClickPassesTheButtonAndResets)
{
    Relatorio janela(nullptr);
    mostrar(&janela);
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    QTest::mouseClick(janela.B_Imprime, Qt::LeftButton);
    // The menu shortcuts act as the buttons do.
    focar(janela.codigo);
    QTest::keyClick(janela.codigo, Qt::Key_L, Qt::ControlModifier);
    // Three calls come from two clicks and one Ctrl+L. The third recorded sender is B_Visualiza,
    // so the shortcut passes the button as its sender and not a menu action.
    ASSERT_EQ(janela.chamadas, 3);
    EXPECT_EQ(janela.remetentes,
              (QList<QObject *>{janela.B_Visualiza, janela.B_Imprime, janela.B_Visualiza}));
    EXPECT_TRUE(janela.clicadoDurante);
    EXPECT_FALSE(janela.botaoClicado());
}

TEST_F(FormBases, SecondClickWhileTheActionRunsDoesNothing)
{
    vorne::ui::MessageBoxInterceptor caixas;
    // The action is written inside the window's own constructor call, so it reaches the window
    // through this pointer, which is set before the first click.
    Relatorio *janelaPtr = nullptr;
    int segundasVistas = 0;
    // The action runs a nested event loop (as a preview does); a second press of either
    // button arrives meanwhile.
    Relatorio janela([&](QObject *) {
        // Reached only if the guard lets a second press through. It returns at once, so a broken
        // guard shows up as a failed count instead of ever deeper event loops.
        if (janelaPtr->chamadas > 1) {
            ++segundasVistas;
            return;
        }
        // The zero timer fires once the loop runs, so both presses arrive while the first action
        // is still on the stack. quit() then lets that action finish.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            QTest::mouseClick(janelaPtr->B_Visualiza, Qt::LeftButton);
            QTest::mouseClick(janelaPtr->B_Imprime, Qt::LeftButton);
            loop.quit();
        });
        loop.exec();
    });
    janelaPtr = &janela;
    mostrar(&janela);
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(janela.chamadas, 1);
    EXPECT_EQ(segundasVistas, 0);
    EXPECT_TRUE(caixas.messages().isEmpty());
    EXPECT_FALSE(janela.botaoClicado());
    // Afterwards the buttons work again.
    QTest::mouseClick(janela.B_Imprime, Qt::LeftButton);
    EXPECT_EQ(janela.chamadas, 2);
}

TEST_F(FormBases, FailingActionResetsTheGuardAndReachesTheErrorHandling)
{
    vorne::ui::MessageBoxInterceptor caixas;
    // Captured by reference, so clearing it later turns the same window's action into one that
    // succeeds.
    bool falhar = true;
    Relatorio janela([&](QObject *) {
        if (falhar)
            throw vorne::Exception(QStringLiteral("Falha na consulta"));
    });
    mostrar(&janela);
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    // Exactly one message with the exception's own text. The count is still 1 after the successful
    // second click, so that click reported nothing.
    ASSERT_EQ(caixas.messages().size(), 1);
    EXPECT_EQ(caixas.messages().first().text, QStringLiteral("Falha na consulta"));
    EXPECT_FALSE(janela.botaoClicado());
    falhar = false;
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(janela.chamadas, 2);
    EXPECT_EQ(caixas.messages().size(), 1);
}

struct CasoSaida {
    const char *nome;
    // Chooses how the check fails: true aborts without a message, false throws an exception whose
    // text must be shown.
    bool silenciosa;
};

class ExitCheck : public FormBases, public ::testing::WithParamInterface<CasoSaida> {};

TEST_P(ExitCheck, FailingExitCheckKeepsTheFocusAndStopsTheClick)
{
    vorne::ui::MessageBoxInterceptor caixas;
    Relatorio janela(nullptr);
    int verificacoes = 0;
    bool valido = false;
    // The handler is tied to codigo, and clicking a report button runs it before the action. It
    // reads valido by reference, so the test can make the field valid later.
    janela.setExitHandler(janela.codigo, [&] {
        ++verificacoes;
        if (valido)
            return;
        // The silent abort has to leave the handler here. If it returned, the throw below would
        // produce the message this case expects not to see.
        if (GetParam().silenciosa)
            vorne::abortSilently();
        throw vorne::Exception(QStringLiteral("Almoxarifado não cadastrado."));
    });
    mostrar(&janela);
    focar(janela.codigo);
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    // One click runs the check once. Because it fails, the action is not called, the guard is
    // clear and the focus is still in codigo.
    EXPECT_EQ(verificacoes, 1);
    EXPECT_EQ(janela.chamadas, 0);
    EXPECT_FALSE(janela.botaoClicado());
    EXPECT_EQ(QApplication::focusWidget(), janela.codigo);
    if (GetParam().silenciosa) {
        EXPECT_TRUE(caixas.messages().isEmpty());
    } else {
        ASSERT_EQ(caixas.messages().size(), 1);
        EXPECT_EQ(caixas.messages().first().text, QStringLiteral("Almoxarifado não cadastrado."));
    }
    // Once the field is valid the same click runs the check and then the action.
    valido = true;
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    // Two checks in total, one failed and one passed, but only the second click got as far as the
    // action.
    EXPECT_EQ(verificacoes, 2);
    EXPECT_EQ(janela.chamadas, 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, ExitCheck,
                         ::testing::Values(CasoSaida{"mensagem", false}, CasoSaida{"silenciosa", true}),
                         [](const ::testing::TestParamInfo<CasoSaida> &info) {
                             // This becomes part of the test's name, so it must be unique and use
                             // only characters GoogleTest accepts in names.
                             return std::string(info.param.nome);
                         });

TEST_F(FormBases, PrintFormWithoutBindingsHasButtonsThatDoNothing)
{
    vorne::ui::MessageBoxInterceptor caixas;
    // Built with no callbacks at all: the clicks must neither raise a message nor close the
    // window.
    TF_Print_Form janela;
    mostrar(&janela);
    QTest::mouseClick(janela.B_Visualiza, Qt::LeftButton);
    QTest::mouseClick(janela.B_Imprime, Qt::LeftButton);
    EXPECT_TRUE(caixas.messages().isEmpty());
    EXPECT_TRUE(janela.isVisible());
    QTest::keyClick(&janela, Qt::Key_Escape);
    EXPECT_FALSE(janela.isVisible());
}

} // namespace

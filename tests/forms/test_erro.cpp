// The error dialog as the library's exception handler: the database's wording, the technical
// text on the clipboard, Enter closing it, the fallback when the wording cannot be read, and
// on-line accounting failures recorded and listed in the inconsistency window instead.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "data/U_DataModule_Library.h"
#include "erp/schema.h"
#include "forms/U_Erro.h"
#include "forms/U_ProcessarContabilizacaoInconsistencia.h"
#include "library/U_Library.h"
#include "library/exports.h"
#include "platform/core/format.h"
#include "platform/data_access/error.h"
#include "platform/data_access/query.h"
#include "platform/data_access/savepoint.h"
#include "platform/data_access/session.h"
#include "platform/data_access/sqlite_bridge.h"
#include "platform/report_engine/output.h"
#include "platform/widgets/application.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/toolbar.h"
#include "tests/support/erp_fixture.h"
#include "tests/support/pdf_words.h"

namespace {

using fixture::ErpFolder;

// A failure raised by an action of a library window, as the event loop would deliver it.
void acaoQueFalha(const QString &mensagem)
{
    vorne::ui::runGuarded([&] { throw vorne::db::DatabaseError(mensagem); });
}

// Runs `acao` while watching for modal windows: each one is handed to `aoAbrir`, which must
// close it. Returns how many were shown.
int comJanelasModais(const std::function<void()> &acao, const std::function<void(QWidget *)> &aoAbrir)
{
    int abertas = 0;
    QPointer<QWidget> ultima;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget *janela = QApplication::activeModalWidget();
        if (!janela || janela == ultima || !janela->isVisible())
            return;
        ultima = janela;
        ++abertas;
        aoAbrir(janela);
    });
    vigia.start(5);
    acao();
    vigia.stop();
    return abertas;
}

int contar(const QString &tabela)
{
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("select count(*) N from ") + tabela);
    q.open();
    return int(q.field(0).asInteger());
}

void executar(const QString &sql)
{
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(sql);
    q.execute();
}

class Erro : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixture::application();
        vorne::formatSettings() = vorne::FormatSettings::brazil();
        U_Library::Inicializar();
        erptest::installSqliteProbe();
        handle = erp.openHostConnection();
        DBSync(0, handle, 0);
        ASSERT_NE(F_Erro, nullptr);
    }
    void TearDown() override
    {
        LibExit();
        U_Library::Descarregar();
        auto &s = vorne::db::Session::defaultSession();
        for (vorne::db::DbHandle h : s.handles())
            s.closeConnection(h);
    }

    // Inconsistencies the next on-line accounting will refuse; written to the database file
    // directly, as the ERP's own programs would.
    void falhasDeContabilizacao(int quantas, const QString &primeiraDescricao)
    {
        vorne::erp::ErpDatabase db(erp.folder());
        db.exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO VORNE_FIS.FALHA_CONTABILIZACAO (ID_FALHA, CODIGO_EMPRESA, DATA, CHAVE, "
            "ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
            "SELECT i, 1, '2024-04-' || printf('%02d', 10 + i % 10) || ' 00:00:00', 1000 + i, "
            "'NF Entrada', 'DOC-' || i, 'Conta contábil não parametrizada ' || i FROM n")
                    .arg(quantas));
        db.exec(QStringLiteral("UPDATE VORNE_FIS.FALHA_CONTABILIZACAO SET DATA = '2024-04-01 00:00:00', "
                               "DESCRICAO_ERRO = '%1' WHERE ID_FALHA = 1")
                    .arg(primeiraDescricao));
    }

    // The on-line accounting, run by an action of a library window.
    void contabilizar()
    {
        vorne::ui::runGuarded([] {
            executar(QStringLiteral("BEGIN VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE; END;"));
        });
    }

    ErpFolder erp;
    vorne::db::DbHandle handle = 0;
};

// Until DBSync installs the error dialog, failures go to the standard error box with their
// own text; afterwards to the dialog.
TEST(ErroInstalado, ByDBSync)
{
    fixture::application();
    ErpFolder erp;
    U_Library::Inicializar();
    vorne::ui::MessageBoxInterceptor caixas;
    const QString bruta = QStringLiteral("ORA-00942: table or view does not exist: X");
    EXPECT_EQ(comJanelasModais([&] { acaoQueFalha(bruta); }, [](QWidget *w) { w->close(); }), 0);
    ASSERT_EQ(caixas.messages().size(), 1);
    EXPECT_EQ(caixas.messages().first().text, bruta);

    const vorne::db::DbHandle handle = erp.openHostConnection();
    DBSync(0, handle, 0);
    QWidget *vista = nullptr;
    EXPECT_EQ(comJanelasModais([&] { acaoQueFalha(bruta); }, [&](QWidget *w) {
                  vista = w;
                  w->close();
              }),
              1);
    EXPECT_EQ(vista, F_Erro);
    EXPECT_EQ(caixas.messages().size(), 1);

    LibExit();
    EXPECT_EQ(F_Erro, nullptr);
    U_Library::Descarregar();
    vorne::db::Session::defaultSession().closeConnection(handle);
}

// 300 characters in words, so that the report wraps it at word boundaries.
QString descricaoLonga()
{
    QString texto;
    for (int i = 1; texto.size() < 300; ++i)
        texto += QStringLiteral("palavra%1 ").arg(i, 3, 10, QLatin1Char('0'));
    texto.truncate(299);
    return texto + QLatin1Char('Z');
}

TEST_F(Erro, FailureInALibraryWindowShowsTheDatabaseWording)
{
    // The window's creation handler reads the company name from a table that is gone.
    vorne::erp::ErpDatabase(erp.folder()).exec(QStringLiteral("DROP TABLE VORNE_FIS.EMPRESA"));
    vorne::ui::MessageBoxInterceptor caixas;
    QString mostrado;
    std::unique_ptr<TF_ProcessarContabilizacaoInconsistencia> janela;
    const int abertas = comJanelasModais(
        [&] { janela = std::make_unique<TF_ProcessarContabilizacaoInconsistencia>(); },
        [&](QWidget *w) {
            ASSERT_EQ(w, F_Erro);
            EXPECT_EQ(F_Erro->focusWidget(), F_Erro->Memo1);
            mostrado = F_Erro->TextoMemo1();
            F_Erro->SpeedButton1->click();
        });
    EXPECT_EQ(abertas, 1);
    EXPECT_EQ(mostrado, QStringLiteral("Tabela ou visão inexistente, ou sem permissão de acesso."));
    EXPECT_TRUE(F_Erro->sMensagemTecnica.startsWith(QStringLiteral("ORA-00942")));
    EXPECT_TRUE(caixas.messages().isEmpty());
    // The window is created all the same, its header fields left empty.
    EXPECT_TRUE(janela->sEmpresaContabil.isEmpty());
    EXPECT_TRUE(janela->sPeriodoContabil.isEmpty());
}

struct CasoMensagem {
    const char *nome;
    QString tecnica;   // the exception's text
    QString exibida;   // Memo1's text
};

void PrintTo(const CasoMensagem &c, std::ostream *os) { *os << c.nome; }

class Mensagens : public Erro, public ::testing::WithParamInterface<CasoMensagem> {};

TEST_P(Mensagens, ShowsAndCopiesTheWholeText)
{
    const CasoMensagem &c = GetParam();
    vorne::ui::MessageBoxInterceptor caixas;
    QApplication::clipboard()->clear();
    QString mostrado;
    const int abertas = comJanelasModais([&] { acaoQueFalha(c.tecnica); }, [&](QWidget *) {
        mostrado = F_Erro->TextoMemo1();
        F_Erro->Copiarinformaestcnicas1->trigger();
        F_Erro->SpeedButton1->click();
    });
    EXPECT_EQ(abertas, 1);
    EXPECT_EQ(mostrado, c.exibida);
    EXPECT_EQ(F_Erro->sMensagemTecnica, c.tecnica);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("****** Mensagem Exibida ******\r\n") + c.exibida
                  + QStringLiteral("\r\n\r\n****** Mensagem Técnica ******\r\n") + c.tecnica
                  + QStringLiteral("\r\n"));
    EXPECT_TRUE(caixas.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Erro, Mensagens, ::testing::Values(
    // Not a database error: the text is its own wording; shown with CR LF, copied raw.
    CasoMensagem{"two_lines", QStringLiteral("Primeira linha\nSegunda linha"),
                 QStringLiteral("Primeira linha\r\nSegunda linha")},
    // The ERP's own errors carry their wording after the code.
    CasoMensagem{"erp_error", QStringLiteral("ORA-20010: Saldo insuficiente no almoxarifado\nORA-06512: at line 1"),
                 QStringLiteral("Saldo insuficiente no almoxarifado")},
    // The marker counts only in upper case: this one takes the ordinary path.
    CasoMensagem{"ctb_online_lower_case", QStringLiteral("ORA-20500: ctb_online recusou o lançamento"),
                 QStringLiteral("ctb_online recusou o lançamento")},
    CasoMensagem{"non_latin", QStringLiteral("Ошибка: 倉庫 «ação» \u00a0 ✓"),
                 QStringLiteral("Ошибка: 倉庫 «ação» \u00a0 ✓")},
    CasoMensagem{"hundred_kilobytes", QString(100 * 1024, QLatin1Char('x')) + QStringLiteral("FIM"),
                 QString(100 * 1024, QLatin1Char('x')) + QStringLiteral("FIM")}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Erro, EnterClosesTheDialog)
{
    bool fechou = false;
    comJanelasModais([&] { acaoQueFalha(QStringLiteral("Falha qualquer")); }, [&](QWidget *) {
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Return);
        fechou = !F_Erro->isVisible();
        if (!fechou)
            F_Erro->SpeedButton1->click();
    });
    EXPECT_TRUE(fechou);
}

TEST_F(Erro, WordingQueryFailingShowsTheRawText)
{
    // The connection is lost: neither the wording nor anything else can be read.
    vorne::db::Session::defaultSession().closeConnection(handle);
    const QString bruta = QStringLiteral("ORA-03113: end-of-file on communication channel");
    vorne::ui::MessageBoxInterceptor caixas;
    QString mostrado;
    const int abertas = comJanelasModais([&] { acaoQueFalha(bruta); }, [&](QWidget *) {
        mostrado = F_Erro->TextoMemo1();
        F_Erro->SpeedButton1->click();
    });
    EXPECT_EQ(abertas, 1);
    EXPECT_EQ(mostrado, bruta);
    EXPECT_EQ(F_Erro->sMensagemTecnica, bruta);
    EXPECT_TRUE(caixas.messages().isEmpty());
}

TEST_F(Erro, SilentAbortShowsNothing)
{
    vorne::ui::MessageBoxInterceptor caixas;
    const int abertas = comJanelasModais([] { vorne::ui::runGuarded([] { vorne::abortSilently(); }); },
                                         [](QWidget *w) { w->close(); });
    EXPECT_EQ(abertas, 0);
    EXPECT_TRUE(caixas.messages().isEmpty());
}

TEST_F(Erro, AccountingFailureListsTheInconsistenciesAndEmptiesTheTable)
{
    falhasDeContabilizacao(3, descricaoLonga());
    vorne::ui::MessageBoxInterceptor caixas;
    int linhas = -1, gravadas = -1;
    QString rodape, descricaoNaGrade;
    const int abertas = comJanelasModais([&] { contabilizar(); }, [&](QWidget *w) {
        auto *lista = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w);
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista, F_ProcessarContabilizacaoInconsistencia);
        EXPECT_EQ(lista->windowTitle(), QStringLiteral("Inconsistências Contábeis"));
        linhas = lista->cxGrid1->gridModel()->rowCount();
        rodape = lista->cxGrid1->footerText(0);
        descricaoNaGrade = lista->cxGrid1->gridModel()->value(0, 5).toString();
        gravadas = contar(QStringLiteral("VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO"));
        QTest::keyClick(lista->cxGrid1, Qt::Key_Escape);
        if (lista->isVisible())
            lista->close();
    });
    EXPECT_EQ(abertas, 1); // the list only, never the error dialog
    EXPECT_EQ(linhas, 3);
    EXPECT_EQ(gravadas, 3);
    EXPECT_EQ(rodape, QStringLiteral("Total:3"));
    EXPECT_EQ(descricaoNaGrade, descricaoLonga().left(250));
    EXPECT_TRUE(caixas.messages().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    // Released once the pending messages are handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(w), nullptr);
}

TEST_F(Erro, AccountingFailureWithoutInconsistenciesShowsNothing)
{
    vorne::ui::MessageBoxInterceptor caixas;
    const int abertas = comJanelasModais(
        [] { acaoQueFalha(QStringLiteral("ORA-20500: CTB_ONLINE - Falha na contabilização on-line")); },
        [](QWidget *w) { w->close(); });
    EXPECT_EQ(abertas, 0);
    EXPECT_TRUE(caixas.messages().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO")), 0);
}

// A failure while recording or cleaning up leaves the table whole: never some of the rows
// recorded, never some of them deleted. The failure reaches the user in the standard box.
struct CasoLimpeza {
    const char *nome;
    const char *gatilho;   // a trigger that makes one step fail
    int listas;            // lists shown
    int linhasDepois;      // rows in the table afterwards
};

void PrintTo(const CasoLimpeza &c, std::ostream *os) { *os << c.nome; }

class FalhaNaGravacao : public Erro, public ::testing::WithParamInterface<CasoLimpeza> {};

TEST_P(FalhaNaGravacao, LeavesTheTableWhole)
{
    const CasoLimpeza &c = GetParam();
    // On the session's own connection, past its grants (the plug-in's session may only read
    // and delete these rows): a row recorded before the failure, and a trigger that makes
    // one step fail. The SET ROLE after it checks the grants again.
    sqlite3 *db = erptest::sqliteOf(handle);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    vorne::db::sqlite::exec(db, QStringLiteral("insert into temp.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, CHAVE, "
                                               "DESCRICAO_ERRO) values (9, 1, 'anterior'); ")
                                    + QString::fromUtf8(c.gatilho));
    ErpFolder::execute(handle, QStringLiteral("SET ROLE VORNE_USER IDENTIFIED BY ") + erp.rolePassword());
    falhasDeContabilizacao(3, QStringLiteral("curta"));
    vorne::ui::MessageBoxInterceptor caixas;
    const int abertas = comJanelasModais([&] { contabilizar(); }, [](QWidget *w) { w->close(); });
    EXPECT_EQ(abertas, c.listas);
    ASSERT_EQ(caixas.messages().size(), 1);
    EXPECT_TRUE(caixas.messages().first().text.contains(QStringLiteral("recusada")))
        << qPrintable(caixas.messages().first().text);
    EXPECT_EQ(contar(QStringLiteral("VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO")), c.linhasDepois);
}

INSTANTIATE_TEST_SUITE_P(Erro, FalhaNaGravacao, ::testing::Values(
    // The third of three rows is refused: the two written before it go too, no list, no
    // clean-up; the earlier row stays.
    CasoLimpeza{"recording", "CREATE TEMP TRIGGER RECUSA BEFORE INSERT ON INCONSISTENCIA_CONTABILIZACAO "
                             "WHEN NEW.CHAVE = 1003 BEGIN SELECT RAISE(ABORT, 'gravacao recusada'); END", 0, 1},
    // The clean-up's delete is refused after the list: all four rows stay, none half deleted.
    CasoLimpeza{"cleaning_up", "CREATE TEMP TRIGGER RECUSA BEFORE DELETE ON INCONSISTENCIA_CONTABILIZACAO "
                               "WHEN OLD.CHAVE = 1002 BEGIN SELECT RAISE(ABORT, 'limpeza recusada'); END", 1, 4}),
    [](const auto &info) { return std::string(info.param.nome); });

// What the host's menu "Simulações" arms on its session reaches the plug-in's next report
// routine call: an ordinary error shows the dialog, an accounting failure the list.
TEST_F(Erro, FailuresArmedByTheHostReachTheDialogs)
{
    auto armar = [&](const char *tipo) {
        ErpFolder::execute(handle, QStringLiteral("BEGIN VORNE.PKG_SIMULACAO.FALHAR_PROXIMA('%1'); END;")
                                       .arg(QString::fromLatin1(tipo)));
    };
    auto consultaDoRelatorio = [] {
        vorne::ui::runGuarded([] {
            vorne::db::Query q(QStringLiteral("Data_Base"));
            q.setText(QStringLiteral("SELECT VORNE.Permissao_Empresa(1) Permissao from dual "));
            q.open();
        });
    };
    vorne::ui::MessageBoxInterceptor caixas;
    armar("BANCO");
    QWidget *vista = nullptr;
    QString mostrado;
    EXPECT_EQ(comJanelasModais(consultaDoRelatorio, [&](QWidget *w) {
                  vista = w;
                  mostrado = F_Erro->TextoMemo1();
                  w->close();
              }),
              1);
    EXPECT_EQ(vista, F_Erro);
    EXPECT_EQ(mostrado, QStringLiteral("Privilégios insuficientes para esta operação."));

    falhasDeContabilizacao(2, QStringLiteral("curta"));
    armar("CTB_ONLINE");
    vista = nullptr;
    EXPECT_EQ(comJanelasModais(consultaDoRelatorio, [&](QWidget *w) {
                  vista = w;
                  w->close();
              }),
              1);
    EXPECT_NE(qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(vista), nullptr);
    EXPECT_TRUE(caixas.messages().isEmpty());
    // Once: the next call answers.
    EXPECT_EQ(comJanelasModais(consultaDoRelatorio, [](QWidget *w) { w->close(); }), 0);
}

TEST_F(Erro, InconsistencyReportPrintsWholeDescriptionsAndPages)
{
    executar(QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(0); END;"));
    falhasDeContabilizacao(1234, descricaoLonga());
    // The second row at the widest its columns hold, to check that no text covers another.
    vorne::erp::ErpDatabase(erp.folder())
        .exec(QStringLiteral("UPDATE VORNE_FIS.FALHA_CONTABILIZACAO SET CHAVE = 9999999999, "
                             "ESPECIE = '%1', DOCUMENTO = '%1' WHERE ID_FALHA = 2")
                  .arg(QString(40, QLatin1Char('W'))));
    // Recorded as Translate records them, then listed by a window of their own.
    EXPECT_THROW(executar(QStringLiteral("BEGIN VORNE_FIS.PKG_CONTABILIZACAO.CONTABILIZA_ONLINE; END;")),
                 vorne::db::DatabaseError);
    // One unit of work, as in Translate (row by row, each insert would be committed alone).
    vorne::db::Savepoint unidade;
    executar(QStringLiteral("BEGIN VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;"));
    TF_ProcessarContabilizacaoInconsistencia janela;
    EXPECT_EQ(janela.sEmpresaContabil, QStringLiteral("<Todas>"));
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(janela.sPeriodoContabil, hoje + QStringLiteral(" a ") + hoje);
    EXPECT_EQ(janela.cxGrid1->footerText(0), QStringLiteral("Total:1.234"));
    EXPECT_EQ(janela.cxGrid1->gridModel()->value(0, 5).toString().size(), 250);

    QTemporaryDir dir;
    // Printed from the window's own button to a PDF file, which the engine's writer makes.
    const QString pdf = dir.filePath(QStringLiteral("inconsistencias.pdf"));
    vorne::report::setPrintDialogHook([&](QPrinter &impressora) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        return true;
    });
    janela.B_Imprime->click();
    vorne::report::setPrintDialogHook({});
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(pdfinfo.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(pdfinfo.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Producer:\\s+Vorne\\n"))));
    EXPECT_EQ(fixture::overlappingWords(fixture::pdfWords(pdf)).join(QLatin1Char('\n')).toStdString(), "");
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString texto = QString::fromUtf8(pdftotext.readAllStandardOutput());
    const QStringList paginas = texto.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(paginas.size(), 2);
    for (int i = 0; i < paginas.size(); ++i) {
        const QString &pagina = paginas.at(i);
        EXPECT_TRUE(pagina.contains(QStringLiteral("Relação Inconsistências Contabilização"))) << i;
        EXPECT_TRUE(pagina.contains(QRegularExpression(QStringLiteral("Empresa:\\s+<Todas>")))) << i;
        EXPECT_TRUE(pagina.contains(QRegularExpression(QStringLiteral("Período:\\s+") + hoje
                                                       + QStringLiteral(" a ") + hoje)))
            << i;
        EXPECT_TRUE(pagina.contains(QStringLiteral("Vorne - Sistemas Corporativos - RB"))) << i;
        EXPECT_TRUE(pagina.contains(QRegularExpression(QStringLiteral("Emissão:\\s+") + hoje))) << i;
        EXPECT_TRUE(pagina.contains(QRegularExpression(QStringLiteral("Pag\\.:\\s+%1\\s*$").arg(i + 1),
                                                       QRegularExpression::MultilineOption)))
            << i;
    }
    // The whole 300 characters, wrapped at word boundaries over several lines of the first
    // row: every word, in order, up to the last character.
    const QString primeira = paginas.first();
    qsizetype desde = 0;
    for (const QString &palavra : descricaoLonga().split(QLatin1Char(' '))) {
        const qsizetype onde = primeira.indexOf(palavra, desde);
        ASSERT_GE(onde, 0) << qPrintable(palavra);
        desde = onde + palavra.size();
    }
    EXPECT_EQ(janela.Q_Inconsistencia.recordCount(), 1234);
}

} // namespace

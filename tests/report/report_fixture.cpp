/*
 * Sets up the surroundings the report window needs and drives it as a user would, with mouse and
 * keys. The database fixture, clocks and lookup dialogs last for a suite, while the error list,
 * message interceptor and window belong to one test. Printing goes through the window's own
 * button: a hook turns the job into a PDF file, and pdftotext turns that into text to compare.
 */
#include "tests/report/report_fixture.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/data_access/functions.h"
#include "platform/data_access/query.h"
#include "platform/data_access/session.h"
#include "platform/report_engine/output.h"
#include "platform/widgets/application.h"
#include "platform/widgets/toolbar.h"

namespace reporttest {

erptest::DriverFixture *ReportTest::s_banco = nullptr;

namespace {
// Created by the first suite and kept for the later ones, since Qt allows one application object
// at a time.
vorne::ui::Application *g_aplicacao = nullptr;
// Points to the running test's erros and is null between tests, when the exception hook drops what
// it gets.
QStringList *g_erros = nullptr;
} // namespace

QDateTime diaDoFixture()
{
    return QDateTime(QDate(2024, 4, 15), QTime(23, 0));
}

void executar(const QString &sql)
{
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(sql);
    q.execute();
}

// The order matters: the connection must exist before executar uses it to set the company.
void ReportTest::SetUpTestSuite()
{
    if (!g_aplicacao)
        g_aplicacao = new vorne::ui::Application();
    g_aplicacao->setExceptionHook([](const std::exception &e) {
        if (g_erros)
            *g_erros << vorne::messageOf(e);
    });
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    s_banco = new erptest::DriverFixture(QStringLiteral("Data_Base"));
    // Company 1 (with a logo) is the session's company, as the host sets it.
    executar(QStringLiteral("BEGIN VORNE.PKG_VORNE.SET_EMPRESA(1); END;"));
    // Both clocks stand on the fixture's day: the period is the local clock's, SYSDATE and
    // the base date the server's.
    TF_Rel_Estoque_Novo::RelogioLocal = [] { return diaDoFixture(); };
    // The offset is the seconds from now to the fixture's time, negative once that has passed: a
    // run one day later, at 23:00, gives -86400.
    vorne::db::setServerClockOffset(QDateTime::currentDateTime().secsTo(diaDoFixture()));
    if (!F_PesquisaGlobal)
        F_PesquisaGlobal = new TF_PesquisaGlobal();
    if (!F_PesquisaGlobal2)
        F_PesquisaGlobal2 = new TF_PesquisaGlobal2();
    if (!F_PesquisaGlobal5Report)
        F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report();
}

// Each dialog pointer is set back to null because SetUpTestSuite creates a dialog only where it
// finds null; a later suite would otherwise use a deleted one.
void ReportTest::TearDownTestSuite()
{
    delete F_PesquisaGlobal;
    F_PesquisaGlobal = nullptr;
    delete F_PesquisaGlobal2;
    F_PesquisaGlobal2 = nullptr;
    delete F_PesquisaGlobal5Report;
    F_PesquisaGlobal5Report = nullptr;
    vorne::db::setServerClockOffset(0);
    TF_Rel_Estoque_Novo::RelogioLocal = [] { return QDateTime::currentDateTime(); };
    delete s_banco;
    s_banco = nullptr;
}

void ReportTest::SetUp()
{
    g_erros = &erros;
    mensagens = std::make_unique<vorne::ui::MessageBoxInterceptor>();
}

// The window goes first, while the interceptor and the error list still stand, so whatever its
// closing raises is still caught. g_erros is cleared because the list dies with the test object.
void ReportTest::TearDown()
{
    m_janela.reset();
    vorne::report::setPrintDialogHook({});
    mensagens.reset();
    g_erros = nullptr;
}

// The window is created at the first call and shared by later calls in the same test. It must be
// active before keys and clicks are sent to it.
TF_Rel_Estoque_Novo &ReportTest::janela()
{
    if (!m_janela) {
        m_janela = std::make_unique<TF_Rel_Estoque_Novo>();
        m_janela->show();
        m_janela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_janela.get()));
    }
    return *m_janela;
}

QString textoDoPdf(const QString &arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    QString texto = QString::fromUtf8(p.readAllStandardOutput());
    texto.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
    // Relies on the line above having cut each run of blanks to one space: "a\n \n\nb" becomes
    // "a\nb". Form feeds are not matched, so page breaks survive.
    texto.replace(QRegularExpression(QStringLiteral("\\n( ?\\n)+")), QStringLiteral("\n"));
    return texto;
}

QStringList ReportTest::imprimirPaginas()
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("relatorio.pdf"));
    vorne::report::setPrintDialogHook([arquivo](QPrinter &impressora) {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(arquivo);
        return true;
    });
    QTest::mouseClick(janela().B_Imprime, Qt::LeftButton);
    vorne::report::setPrintDialogHook({});
    if (!QFile::exists(arquivo))
        return {};
    // pdftotext ends each page with a form feed, so two pages split into three parts and the empty
    // last one is dropped. A failed conversion, being an empty text, ends as an empty list in the
    // same way.
    QStringList paginas = textoDoPdf(arquivo).split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

QString ReportTest::imprimirTexto()
{
    return imprimirPaginas().join(QLatin1Char('\f'));
}

// The old content is selected and deleted first, or typing 7 into a field holding 12 could give
// 127.
void ReportTest::digitar(QWidget *campo, const QString &texto)
{
    QTest::mouseClick(campo, Qt::LeftButton);
    QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(campo, Qt::Key_Delete);
    QTest::keyClicks(campo, texto);
    QTest::keyClick(campo, Qt::Key_Tab);
}

} // namespace reporttest

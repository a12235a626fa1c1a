#pragma once
// The stock report window on the handmade ERP fixture (tests/support/erp_fixture.cpp, figures worked
// out by hand for 2024-04-15): "Data_Base" logged on as ANA with company 1 current, the local
// clock of the period and the server's clock both on 2024-04-15, the lookup dialogs, an
// application object whose exception hook records what reaches the error dialog, and the
// print dialog replaced by a PDF file.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <memory>

#include "platform/widgets/messagebox.h"
#include "report/U_Rel_Estoque_Novo.h"
#include "tests/support/erp_fixture.h"

namespace reporttest {

// 2024-04-15 23:00: the day the fixture's figures are worked out for.
QDateTime diaDoFixture();

class ReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A shown, active report window.
    TF_Rel_Estoque_Novo &janela();

    // Presses "&Imprime" with the mouse; the print dialog hook writes the job to a PDF file,
    // whose text (textoDoPdf) is returned; empty when nothing
    // was printed.
    QString imprimirTexto();
    // The same, per page.
    QStringList imprimirPaginas();

public:
    // Types a code into a field and leaves it with Tab.
    static void digitar(QWidget *campo, const QString &texto);

    static erptest::DriverFixture *s_banco;

protected:
    // Exceptions that reached the application's error handling.
    QStringList erros;
    std::unique_ptr<vorne::ui::MessageBoxInterceptor> mensagens;

private:
    std::unique_ptr<TF_Rel_Estoque_Novo> m_janela;
};

// Runs a statement on the fixture's own connection ("Data_Base").
void executar(const QString &sql);

// The text of a PDF file (pdftotext -layout), blanks collapsed to one and empty lines dropped;
// pages separated by \f.
QString textoDoPdf(const QString &arquivo);

} // namespace reporttest

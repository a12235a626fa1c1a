// "Sugerir quantidade de compra": off by default (the layouts print as designed); on, every
// layout prints the column "Sugestão de Compra" beside all the columns it had, with the
// quantity of the min–max rule on each line.

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include "platform/core/value.h"
#include "platform/widgets/radiogroup.h"
#include "report/export/suggestion.h"
#include "tests/report/report_fixture.h"

using namespace reporttest;

namespace {

const QStringList kTitulos = {QStringLiteral("Código"), QStringLiteral("Material"), QStringLiteral("Endereço"),
                              QStringLiteral("Atual"), QStringLiteral("UND"), QStringLiteral("XYZ"),
                              QStringLiteral("Ident."), QStringLiteral("Solicitada"), QStringLiteral("à Receber"),
                              QStringLiteral("Mensal"), QStringLiteral("Duração")};

} // namespace

TEST_F(ReportTest, SugestaoDeCompraDesligadaPorPadraoELigadaEmTodosOsLayouts)
{
    TF_Rel_Estoque_Novo &w = janela();
    EXPECT_FALSE(w.cbSugestaoCompra->isChecked());
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
    const QString sem = imprimirTexto();
    EXPECT_FALSE(sem.contains(QStringLiteral("Sugestão"))) << sem.toStdString();

    QTest::mouseClick(w.cbSugestaoCompra, Qt::LeftButton);
    ASSERT_TRUE(w.cbSugestaoCompra->isChecked());
    struct Caso {
        QRadioButton *tipo;
        bool almoxarifado;
    } casos[] = {{w.rbMinimo, true}, {w.rbMaximo, true}, {w.rbAmbos, true},
                 {w.rbMinimo, false}, {w.rbMaximo, false}, {w.rbAmbos, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo->text().toStdString() + (c.almoxarifado ? " por almoxarifado" : " por família"));
        QTest::mouseClick(c.tipo, Qt::LeftButton);
        if (w.cbAlmoxarifado->isChecked() != c.almoxarifado)
            QTest::mouseClick(w.cbAlmoxarifado, Qt::LeftButton);
        const QString texto = imprimirTexto();
        EXPECT_TRUE(texto.contains(QStringLiteral("Sugestão"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Sugestão de")));
        // The second caption line beside "Duração" must not read as one caption with it.
        EXPECT_TRUE(texto.contains(QStringLiteral("Compra")));
        EXPECT_FALSE(texto.contains(QStringLiteral("Duração de Compra"))) << texto.toStdString();
        for (const QString &t : kTitulos)
            EXPECT_TRUE(texto.contains(t)) << "lost caption " << t.toStdString() << "\n" << texto.toStdString();

        // Each line ends with the duration and then the suggestion of its row.
        vorne::db::Query &q = c.almoxarifado ? w.Q_Relatorio : w.Q_Relatorio_Familia;
        ASSERT_TRUE(q.isOpen());
        int linhas = 0;
        for (q.first(); !q.eof(); q.next(), ++linhas) {
            const auto v = [&](const char *f) { return q.field(QLatin1String(f)).asVariant(); };
            const double s = vorne::report_export::suggestedOrder(
                {v("ESTOQUE"), v("QUANTIDADE_PENDENTE"), v("QUANTIDADE_SOLICITADA"), v("ESTOQUE_MINIMO"), v("ESTOQUE_MAXIMO")});
            const QString fim = vorne::displayText(v("DURACAO"), QStringLiteral("#,0.00;-#,0.00;-")) + QLatin1Char(' ')
                                + vorne::displayText(s, QStringLiteral("###,##0.000")) + QLatin1Char('\n');
            const QString nome = v("NOME").toString();
            bool achou = false;
            for (const QString &linha : texto.split(QLatin1Char('\n')))
                achou = achou || (linha.contains(nome) && (linha + QLatin1Char('\n')).endsWith(fim));
            EXPECT_TRUE(achou) << nome.toStdString() << " ..." << fim.toStdString() << "\n" << texto.toStdString();
        }
        EXPECT_GT(linhas, 0);
    }

    // Off again: the layout as designed.
    QTest::mouseClick(w.cbSugestaoCompra, Qt::LeftButton);
    QTest::mouseClick(w.rbAmbos, Qt::LeftButton);
    QTest::mouseClick(w.cbAlmoxarifado, Qt::LeftButton);
    EXPECT_EQ(imprimirTexto(), sem);
}

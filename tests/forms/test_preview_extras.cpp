// The preview's search bar (Ctrl+F, accents and case ignored, "N de M", next and previous
// going to the match's page) and Exportar (the report's rows to CSV and XLSX), on a
// three-page report whose material names put "Açúcar" on each page once.

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "forms/f_preview.h"
#include "forms/f_preview_extras.h"
#include "forms/numedit.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/report_engine/pipeline.h"
#include "platform/report_engine/report.h"
#include "platform/report_engine/report_viewer.h"
#include "platform/widgets/application.h"
#include "platform/widgets/toolbar.h"

namespace {

QStringList &handledErrors()
{
    static QStringList errors;
    return errors;
}

constexpr int RowCount = 60;
// Rows whose name holds "Açúcar": one on each of the three pages (24 rows a page).
bool isSugar(int row) { return row == 5 || row == 30 || row == 55; }

class PreviewExtrasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace vorne::report;
        handledErrors().clear();
        report = std::make_unique<Report>();
        report->pageHeader().setHeight(15);
        Band &detail = report->detail();
        detail.setHeight(10);
        auto &name = detail.addItem<DataText>(QStringLiteral("Nome"));
        name.setField(QStringLiteral("NOME"));
        name.setGeometry(QRectF(0, 1, 80, 6));
        report->pageFooter().setHeight(10);
        pipeline.setColumns({QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("NOME"), QStringLiteral("ESTOQUE"),
                             QStringLiteral("ESTOQUE_MINIMO"), QStringLiteral("ESTOQUE_MAXIMO")});
        for (int i = 1; i <= RowCount; ++i)
            pipeline.addRow({i, isSugar(i) ? QStringLiteral("AÇÚCAR CRISTAL %1").arg(i) : QStringLiteral("Parafuso %1").arg(i),
                             2.5, 10.0, 20.0});
        report->setDataPipeline(&pipeline);
        preview = std::make_unique<TF_Preview>();
    }
    void TearDown() override { EXPECT_TRUE(handledErrors().isEmpty()) << handledErrors().join(u'\n').toStdString(); }

    void runOpen(const std::function<void()> &steps)
    {
        bool ran = false;
        QTimer::singleShot(0, preview.get(), [&] {
            const bool opened = QTest::qWaitFor([&] {
                return preview->isVisible() && preview->Executed && !preview->ppViewer1->isGenerating();
            });
            EXPECT_TRUE(opened);
            if (opened)
                steps();
            ran = true;
            preview->close();
        });
        preview->Execute(report.get());
        EXPECT_TRUE(ran);
    }

    vorne::report::MemoryPipeline pipeline;
    std::unique_ptr<vorne::report::Report> report;
    std::unique_ptr<TF_Preview> preview;
};

} // namespace

TEST_F(PreviewExtrasTest, CtrlFFindsWithoutAccentsAndGoesToEachMatchsPage)
{
    runOpen([&] {
        TPreviewExtras *x = preview->Extras;
        auto *viewer = preview->ppViewer1;
        ASSERT_EQ(viewer->pageCount(), 3);
        EXPECT_FALSE(x->isVisible());
        QTest::keyClick(preview->NumEdit1, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return x->isVisible() && x->E_Pesquisa->hasFocus(); }));

        QTest::keyClicks(x->E_Pesquisa, QStringLiteral("acucar"));
        EXPECT_EQ(x->L_Ocorrencias->text(), QStringLiteral("1 de 3"));
        EXPECT_EQ(viewer->currentPage(), 1);
        QTest::keyClick(x->E_Pesquisa, Qt::Key_Return);
        EXPECT_EQ(x->L_Ocorrencias->text(), QStringLiteral("2 de 3"));
        EXPECT_EQ(viewer->currentPage(), 2);
        QTest::mouseClick(x->B_Proxima, Qt::LeftButton);
        EXPECT_EQ(viewer->currentPage(), 3);
        QTest::mouseClick(x->B_Proxima, Qt::LeftButton); // wraps to the first
        EXPECT_EQ(x->L_Ocorrencias->text(), QStringLiteral("1 de 3"));
        EXPECT_EQ(viewer->currentPage(), 1);
        QTest::keyClick(x->E_Pesquisa, Qt::Key_Return, Qt::ShiftModifier); // back to the last
        EXPECT_EQ(x->L_Ocorrencias->text(), QStringLiteral("3 de 3"));
        EXPECT_EQ(viewer->currentPage(), 3);

        x->E_Pesquisa->clear();
        QTest::keyClicks(x->E_Pesquisa, QStringLiteral("cimento"));
        EXPECT_EQ(x->L_Ocorrencias->text(), QStringLiteral("Nenhuma ocorrência"));
        EXPECT_EQ(x->OcorrenciaAtual(), -1);

        QTest::keyClick(x->E_Pesquisa, Qt::Key_Escape);
        EXPECT_FALSE(x->isVisible());
        EXPECT_TRUE(preview->isVisible()) << "Esc in the search bar closes the bar, not the preview";
    });
}

// A long report answers with the first match at or after the page in view before it has read
// the other pages; the count grows as the rest are read in turns of the event loop, and going
// round while pages are unread reads the rest first. (The immediate reading time is set to 0 so
// that three pages behave as a long report does.)
TEST_F(PreviewExtrasTest, SearchShowsTheFirstMatchFromThePageInViewThenCountsTheRest)
{
    TPreviewExtras::TempoPesquisaImediata = 0;
    runOpen([&] {
        TPreviewExtras *x = preview->Extras;
        auto *viewer = preview->ppViewer1;
        ASSERT_EQ(viewer->pageCount(), 3);
        viewer->gotoPage(2);
        QTest::keyClick(preview->NumEdit1, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return x->isVisible() && x->E_Pesquisa->hasFocus(); }));

        QTest::keyClicks(x->E_Pesquisa, QStringLiteral("acucar"));
        EXPECT_TRUE(x->Pesquisando());
        EXPECT_EQ(viewer->currentPage(), 2);
        EXPECT_EQ(x->L_Ocorrencias->text(), QStringLiteral("1 de 2 (pesquisando...)")) << "pages 2 and 3 read";
        // Page 1's match comes first in reading order: the one in view becomes the second.
        QTRY_COMPARE(x->L_Ocorrencias->text(), QStringLiteral("2 de 3"));
        EXPECT_FALSE(x->Pesquisando());
        EXPECT_EQ(viewer->currentPage(), 2);

        // From the last page, going back while pages are unread reads the rest at once.
        const std::vector<vorne::report::SearchMatch> all =
            vorne::report::findInDocument(QStringLiteral("parafuso"), *viewer->document());
        const int onFirstTwoPages = int(std::count_if(all.begin(), all.end(), [](const auto &m) { return m.page < 2; }));
        ASSERT_GT(onFirstTwoPages, 0);
        viewer->gotoPage(3);
        x->E_Pesquisa->clear();
        QTest::keyClicks(x->E_Pesquisa, QStringLiteral("PARAFUSO"));
        EXPECT_TRUE(x->Pesquisando());
        EXPECT_EQ(viewer->currentPage(), 3);
        QTest::keyClick(x->E_Pesquisa, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_FALSE(x->Pesquisando());
        EXPECT_EQ(x->Ocorrencias(), int(all.size()));
        EXPECT_EQ(x->OcorrenciaAtual(), onFirstTwoPages - 1);
        EXPECT_EQ(viewer->currentPage(), 2);
        EXPECT_EQ(x->L_Ocorrencias->text(), QStringLiteral("%1 de %2").arg(onFirstTwoPages).arg(all.size()));

        // A text found nowhere says so once every page was read.
        x->E_Pesquisa->clear();
        QTest::keyClicks(x->E_Pesquisa, QStringLiteral("cimento"));
        EXPECT_EQ(x->L_Ocorrencias->text(), QStringLiteral("Nenhuma ocorrência"));
    });
    TPreviewExtras::TempoPesquisaImediata = 40;
}

TEST_F(PreviewExtrasTest, ExportarSavesTheRowsAsCsvOrXlsx)
{
    QTemporaryDir dir;
    QString chosen;
    TPreviewExtras::EscolherPlanilha = [&](QWidget *, const QString &suggested) {
        EXPECT_TRUE(suggested.endsWith(QStringLiteral(".xlsx")));
        return chosen;
    };
    runOpen([&] {
        preview->Extras->SugestaoCompra = true;
        chosen = dir.filePath(QStringLiteral("estoque.csv"));
        QTest::mouseClick(preview->Extras->B_Exportar, Qt::LeftButton);
        chosen = dir.filePath(QStringLiteral("estoque")); // no suffix: a workbook
        QTest::mouseClick(preview->Extras->B_Exportar, Qt::LeftButton);
    });
    TPreviewExtras::EscolherPlanilha = nullptr;

    QFile csv(dir.filePath(QStringLiteral("estoque.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), RowCount + 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(";Sugestão de Compra")));
    // Columns the report has, the others empty; position 2,5 <= 10: order up to 20.
    EXPECT_EQ(lines[5], QStringLiteral(";;;5;AÇÚCAR CRISTAL 5;;10;20;2,5;;;;;;;;;17,5"));

    QFile xlsx(dir.filePath(QStringLiteral("estoque.xlsx")));
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    EXPECT_EQ(xlsx.read(2), QByteArray("PK")) << "a zip package";
}

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    vorne::formatSettings() = vorne::FormatSettings::brazil();
    vorne::ui::Application app;
    app.setExceptionHook([](const std::exception &e) { handledErrors().append(vorne::messageOf(e)); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

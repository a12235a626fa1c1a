// A report generated over a real query of "Data_Base": rows in query order, NULL as an empty
// cell, and a layout field the query lacks stopping the run with a message that names it.
#include <gtest/gtest.h>

#include "data/QueryPipeline.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/data_access/database.h"
#include "platform/data_access/query.h"
#include "platform/data_access/session.h"
#include "platform/report_engine/generator.h"
#include "platform/report_engine/template_loader.h"
#include "tests/support/erp_fixture.h"

namespace {

// Builds a two-column layout: the first column is fixed to CODIGO_EMPRESA, the second prints the
// field the test names, so one layout serves both a field the query has and one it lacks.
QByteArray layout(const char *field)
{
    // The raw text is cut inside the quotes of the second "field" value, so the quotes come from
    // the two pieces. The name goes in unescaped and must hold no quote or backslash.
    return QByteArray(R"({
  "format": "vorne-report/1", "name": "rptEmpresas",
  "paper": {"width": 100000, "height": 80000},
  "margins": {"left": 5000, "top": 5000, "right": 5000, "bottom": 5000},
  "font": {"family": "Arial", "size": 8},
  "detail": {"name": "bandDetalhe", "height": 4000, "items": [
    {"type": "dbText", "name": "txtCodigo", "field": "CODIGO_EMPRESA", "mask": "000",
     "left": 0, "top": 0, "width": 10000, "height": 4000},
    {"type": "dbText", "name": "txtNome", "field": ")") + field + R"(",
     "left": 12000, "top": 0, "width": 60000, "height": 4000}]}
})";
}

class QueryPipelineTest : public ::testing::Test {
protected:
    // The query finds its database by name, so "Data_Base" must be attached to the host connection
    // before the query opens.
    void SetUp() override
    {
        fixture::application();
        vorne::formatSettings() = vorne::FormatSettings::brazil();
        handle = erp.openHostConnection();
        dataBase = std::make_unique<vorne::db::Database>(QStringLiteral("Data_Base"));
        dataBase->attach(handle);
        // DECODE, unlike "=", treats two NULLs as equal: a company without a logo gets NULL as its
        // name, the others their RAZAO_SOCIAL.
        query.setText(QStringList{
            QStringLiteral("SELECT CODIGO_EMPRESA, DECODE(LOGOTIPO, NULL, NULL, RAZAO_SOCIAL) NOME_COM_LOGO"),
            QStringLiteral("  FROM VORNE_FIS.EMPRESA ORDER BY CODIGO_EMPRESA DESC")});
        query.open();
    }
    // Runs from user to provider: the query, then the database it reads through, then the
    // connection under both.
    void TearDown() override
    {
        query.close();
        dataBase.reset();
        vorne::db::Session::defaultSession().closeConnection(handle);
    }

    std::vector<QString> detailTexts(const vorne::report::ReportDocument &doc)
    {
        std::vector<QString> texts;
        for (const auto &t : doc.texts(0))
            texts.push_back(t.text);
        return texts;
    }

    fixture::ErpFolder erp;
    vorne::db::DbHandle handle = 0;
    std::unique_ptr<vorne::db::Database> dataBase;
    // Constructed before SetUp creates "Data_Base", so at that point it can hold no more than the
    // name.
    vorne::db::Query query{QStringLiteral("Data_Base")};
};

TEST_F(QueryPipelineTest, PrintsTheRowsInQueryOrderWithNullAsAnEmptyCell)
{
    auto report = vorne::report::loadTemplateJson(layout("NOME_COM_LOGO"), QStringLiteral("test"));
    TQueryPipeline pipeline(query);
    report->setDataPipeline(&pipeline);
    const auto doc = vorne::report::generateReport(*report);

    // Company 2 comes first (descending order) and has no logo, so its name is NULL.
    std::vector<QString> texts = detailTexts(*doc);
    const std::vector<QString> expected{QStringLiteral("002"), QStringLiteral("001"),
                                        QString::fromUtf8(fixture::RazaoSocialEmpresa1)};
    std::vector<QString> nonEmpty;
    // Blank texts are dropped before comparing, so the test holds whether a NULL cell yields an
    // empty text or none. Company 2 leaves just "002" (mask "000"), company 1 leaves "001" and its
    // name.
    for (const QString &t : texts)
        if (!t.isEmpty())
            nonEmpty.push_back(t);
    EXPECT_EQ(nonEmpty, expected);
}

TEST_F(QueryPipelineTest, AFieldTheQueryLacksStopsTheReportNamingIt)
{
    auto report = vorne::report::loadTemplateJson(layout("NOME_FAMILIA"), QStringLiteral("test"));
    TQueryPipeline pipeline(query);
    report->setDataPipeline(&pipeline);
    try {
        // FAIL is reached only when generation returns normally; the exception skips it.
        vorne::report::generateReport(*report);
        FAIL() << "a missing field was printed";
    } catch (const vorne::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOME_FAMILIA"))) << e.what();
    }
}

// The query is closed again in TearDown, so closing must also work on a closed query.
TEST_F(QueryPipelineTest, AClosedQueryPrintsNoRows)
{
    query.close();
    auto report = vorne::report::loadTemplateJson(layout("NOME_COM_LOGO"), QStringLiteral("test"));
    TQueryPipeline pipeline(query);
    report->setDataPipeline(&pipeline);
    const auto doc = vorne::report::generateReport(*report);
    EXPECT_TRUE(detailTexts(*doc).empty());
}

} // namespace

// Loading templates: units, defaults, component look-up, and the faults a template can have.

#include "helpers.h"

#include "platform/core/exception.h"

#include <gtest/gtest.h>

#include <QFontInfo>

using namespace vorne::report;
using namespace vorne::report::test;

namespace {

// The template file holds whole thousandths of a millimetre and the getters give millimetres, so a
// width of 30 here is 30000 in the file's unit.
TEST(ReportTemplate, PositionsAreThousandthsOfAMillimetre)
{
    app();
    const auto report = loadTemplate(QStringLiteral(":/test/groups.json"));
    EXPECT_EQ(report->name(), "rptGrupos");
    EXPECT_EQ(report->documentName(), "Teste de grupos");
    EXPECT_EQ(report->pageSize(), QSizeF(100, 80));
    EXPECT_EQ(report->margins(), QMarginsF(5, 5, 5, 5));
    EXPECT_EQ(report->component<DataText>("txtQtd").geometry(), QRectF(60, 0, 30, 4));
    EXPECT_EQ(report->component<DataText>("txtQtd").mask(), "#,0.00;-#,0.00;-");
    EXPECT_EQ(report->component<DataText>("txtQtd").alignment(), Qt::AlignRight);
    EXPECT_EQ(report->component<Band>("bandCabecalho").height(), 10.0);
    ASSERT_EQ(report->groups().size(), 2u);
    EXPECT_EQ(report->groups()[1]->breakField(), "FAM");
    // Reprinting is a setting of each group: the inner one has it and the outer one does not, so a
    // loader that applied one value to both would fail here.
    EXPECT_TRUE(report->groups()[1]->reprintHeader());
    EXPECT_FALSE(report->groups()[0]->reprintHeader());
    // The reset group is kept as the name written in the template, with its own capitals. Look-ups
    // by name ignore case.
    EXPECT_EQ(report->component<Sum>("sumFam").resetGroup(), "G_Fam");
    // Fonts: the template's default (Arial 8) with each item's own changes on top.
    const QFont title = report->component<Label>("lbTitulo").font();
    EXPECT_EQ(title.family(), "Arial");
    EXPECT_EQ(title.pointSizeF(), 12.0);
    EXPECT_TRUE(title.bold());
    EXPECT_EQ(report->component<DataText>("txtNome").font().pointSizeF(), 8.0);
    EXPECT_FALSE(report->component<DataText>("txtNome").font().bold());
}

TEST(ReportTemplate, LandscapePaperSwapsThePageSides)
{
    app();
    // Width and height are given for the upright sheet, and "landscape" exchanges them after the
    // conversion: 210079 becomes a height of 210.079 mm and 296863 a width of 296.863 mm.
    const auto report = loadTemplateJson(R"({"format": "vorne-report/1",
        "paper": {"code": 9, "width": 210079, "height": 296863, "orientation": "landscape"}})");
    EXPECT_EQ(report->paperSizeCode(), 9);
    // The sides come from a conversion to floating point, so they are compared with a tiny
    // tolerance and not bit for bit.
    EXPECT_NEAR(report->pageSize().width(), 296.863, 1e-9);
    EXPECT_NEAR(report->pageSize().height(), 210.079, 1e-9);
    // Defaults: A4 margins of the stock layouts, document name "Report".
    EXPECT_EQ(report->margins(), QMarginsF(6.35, 6.35, 6.35, 19.05));
    EXPECT_EQ(report->documentName(), "Report");
}

TEST(ReportTemplate, ArialIsDrawnWithItsMetricTwin)
{
    app();
    // The substitutes have to be in place before the font below is resolved.
    installFontSubstitutes();
    // QFont would still answer "Arial", the family asked for. QFontInfo tells which face was
    // really matched, so this also needs Liberation Sans on the machine.
    EXPECT_EQ(QFontInfo(QFont("Arial", 8)).family(), "Liberation Sans");
}

// Two look-ups with different contracts: findComponent() answers nullptr for an unknown name,
// while component<T>() throws both for an unknown name and for a component of another type.
TEST(ReportTemplate, FindsComponentsByNameOfTheRightKind)
{
    app();
    const auto report = loadTemplate(QStringLiteral(":/test/groups.json"));
    // Names match whatever their case: "G_FAM" finds the group that the template writes as
    // "G_Fam". Addresses are compared, so the look-up must return the report's own object and not
    // an equal one.
    EXPECT_EQ(report->findComponent("G_FAM"), report->groups()[1].get());
    EXPECT_EQ(report->findComponent("bandfamcab"), &report->groups()[1]->header());
    EXPECT_EQ(report->findComponent("nada"), nullptr);
    EXPECT_THROW(report->component<Label>("txtQtd"), vorne::Exception);  // a data text
    EXPECT_THROW(report->component<Label>("nada"), vorne::Exception);
}

// Each case breaks one rule of the format, and the message must carry both the template's name and
// a fragment that leads to the fault, such as the misspelt key or the item's name.
TEST(ReportTemplate, FaultsNameTheTemplateAndThePlace)
{
    app();
    struct Case {
        const char *name;
        const char *json;
        const char *fragment;  // expected in the message
    };
    // Unknown keys are faults and are not skipped, so "detial" cannot silently lose a band. Names
    // that differ only in case, "a" and "A", count as repeated, in keeping with the look-up that
    // ignores case.
    const Case cases[] = {
        {"not JSON", "{", "modelo.json"},
        {"wrong format tag", R"({"format": "outro"})", "vorne-report/1"},
        {"misspelt key", R"({"format": "vorne-report/1", "detial": {}})", "detial"},
        {"unknown item type",
         R"({"format": "vorne-report/1", "detail": {"items": [{"type": "shape"}]}})", "shape"},
        {"data text without field",
         R"({"format": "vorne-report/1", "detail": {"items": [{"type": "dbText", "name": "t1"}]}})",
         "t1"},
        {"sum reset by a missing group",
         R"({"format": "vorne-report/1", "summary": {"items": [
             {"type": "sum", "field": "Q", "resetGroup": "G9"}]}})", "G9"},
        {"repeated name",
         R"({"format": "vorne-report/1", "detail": {"items": [
             {"type": "label", "name": "a"}, {"type": "label", "name": "A"}]}})", "repetido"},
        {"position given as text",
         R"({"format": "vorne-report/1", "detail": {"items": [
             {"type": "label", "left": "10"}]}})", "left"},
        {"group without break field",
         R"({"format": "vorne-report/1", "groups": [{"name": "g"}]})", "breakField"},
        {"bad colour",
         R"({"format": "vorne-report/1", "font": {"color": "vermelho"}})", "vermelho"},
    };
    for (const Case &c : cases) {
        // The messages of a failing check name the case, since all cases share the same lines
        // below.
        SCOPED_TRACE(c.name);
        try {
            // The second argument is the name the template goes by in messages, as there is no
            // file here to take it from.
            loadTemplateJson(c.json, QStringLiteral("modelo.json"));
            ADD_FAILURE() << "loaded";
        } catch (const vorne::Exception &e) {
            EXPECT_TRUE(e.message().contains("modelo.json")) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << e.what();
        }
    }
    // A template that does not exist throws too, so callers need not test for a null report.
    EXPECT_THROW(loadTemplate(QStringLiteral(":/test/nao_existe.json")), vorne::Exception);
}

// Handler names in a template are checked by start() and not by the loader, because handlers can
// only be bound once the report exists.
TEST(ReportTemplate, UnboundHandlerIsAnErrorWhenGenerationStarts)
{
    app();
    auto report = loadTemplate(QStringLiteral(":/test/groups.json"));
    // Columns without rows: the fault has to be found before any data is read, not when a row
    // first calls the handler.
    MemoryPipeline data({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"});
    report->setDataPipeline(&data);
    // Two of the template's handlers are bound and QtdPrint is left out on purpose, so the message
    // must name that one.
    report->setHandler("RelatorioBeforePrint", [](Component &) {});
    report->setHandler("CabecalhoBeforePrint", [](Component &) {});
    ReportGenerator generator(*report);
    try {
        generator.start();
        ADD_FAILURE() << "started";
    } catch (const vorne::Exception &e) {
        EXPECT_TRUE(e.message().contains("QtdPrint")) << e.what();
    }
    // A report with no pipeline at all is refused at the same point.
    Report noData;
    ReportGenerator withoutPipeline(noData);
    EXPECT_THROW(withoutPipeline.start(), vorne::Exception);
}

} // namespace

// Pagination of the test templates, read back as drawing commands.

#include "helpers.h"

#include "platform/core/exception.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>

using namespace vorne::report;
using namespace vorne::report::test;

namespace {

// Two warehouses; warehouse 1 holds family A (14 rows, enough to run over a page) and
// family B; warehouse 2 holds family C. Codes 200 repeat on rows 8 to 11, across the break
// between pages 1 and 2. Quantities: row 2 is zero, row 3 negative, row 5 has thousands.
struct Row {
    int almox;
    const char *almoxNome;
    const char *fam;
    const char *codigo;
    double qtd;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> data = {
        {1, "Central", "A", "101", 1},    {1, "Central", "A", "102", 0},
        {1, "Central", "A", "103", -2.5}, {1, "Central", "A", "104", 4},
        {1, "Central", "A", "105", 1234.5}, {1, "Central", "A", "106", 6},
        {1, "Central", "A", "107", 7},    {1, "Central", "A", "200", 8},
        {1, "Central", "A", "200", 9},    {1, "Central", "A", "200", 10},
        {1, "Central", "A", "200", 11},   {1, "Central", "A", "301", 12},
        {1, "Central", "A", "302", 13},   {1, "Central", "A", "303", 14},
        {1, "Central", "B", "401", 1},    {1, "Central", "B", "402", 2},
        {1, "Central", "B", "403", 3},    {2, "Filial", "C", "501", 10},
        {2, "Filial", "C", "502", 20},
    };
    return data;
}

const QString kMask = QStringLiteral("#,0.00;-#,0.00;-");

class GroupsReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        useBrazilianFormats();
        report = loadTemplate(QStringLiteral(":/test/groups.json"));
        pipeline = MemoryPipeline();
        reportBeforePrint = headerBeforePrint = 0;
        pipeline.setColumns({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"});
        int n = 0;
        for (const Row &r : rows())
            pipeline.addRow({r.almox, QString::fromUtf8(r.almoxNome), QString::fromUtf8(r.fam),
                             QString::fromUtf8(r.codigo), QStringLiteral("Item %1").arg(++n),
                             r.qtd});
        report->setDataPipeline(&pipeline);
        report->setHandler("RelatorioBeforePrint", [this](Component &) { ++reportBeforePrint; });
        report->setHandler("CabecalhoBeforePrint", [this](Component &) {
            report->component<Label>("lbFiltro").setCaption(
                QStringLiteral("Filtro da página %1").arg(++headerBeforePrint));
        });
        report->setHandler("QtdPrint", [this](Component &sender) {
            // Only sets red: the engine must put black back for the next line.
            if (report->currentValue("QTD").toDouble() < 0)
                static_cast<Item &>(sender).setFontColor(Qt::red);
        });
    }

    std::shared_ptr<ReportDocument> generate() { return generateReport(*report); }

    // Texts on the line of `label` (same top), right of it: the totals of a footer.
    static std::vector<QString> valuesBeside(const ReportDocument &doc, const QString &label)
    {
        std::vector<QString> out;
        for (int p = 0; p < doc.pageCount(); ++p) {
            const auto texts = sortedTexts(doc, p);
            for (size_t i = 0; i < texts.size(); ++i)
                if (texts[i].text == label && i + 1 < texts.size()
                    && std::abs(texts[i + 1].rect.top() - texts[i].rect.top()) < 1e-6)
                    out.push_back(texts[i + 1].text);
        }
        return out;
    }

    // The first text below the page header (page header ends 15 mm from the top).
    static std::vector<QString> firstContent(const ReportDocument &doc, int page, size_t n)
    {
        std::vector<QString> out;
        for (const PageText &t : sortedTexts(doc, page))
            if (t.rect.top() >= 15 - 1e-6 && out.size() < n)
                out.push_back(t.text);
        return out;
    }

    std::unique_ptr<Report> report;
    MemoryPipeline pipeline;
    int reportBeforePrint = 0;
    int headerBeforePrint = 0;
};

TEST_F(GroupsReport, ReprintsHeaderOnContinuationPagesOnlyForGroupsThatAskForIt)
{
    const auto doc = generate();
    ASSERT_EQ(doc->pageCount(), 3);
    // Page 1 ends with row 9; family A goes on on page 2 under its reprinted header, while
    // the warehouse header is not repeated.
    EXPECT_EQ(firstContent(*doc, 0, 4), (std::vector<QString>{"Almox:", "Central", "Família:", "A"}));
    EXPECT_EQ(firstContent(*doc, 1, 3), (std::vector<QString>{"Família:", "A", "200"}));
    EXPECT_EQ(countText(*doc, "Item 9"), 1);
    EXPECT_EQ(column(*doc, 0, 21).back().text, "Item 9");
    // Family B continues on page 3 only with its footer: its header comes back for it.
    EXPECT_EQ(firstContent(*doc, 2, 3), (std::vector<QString>{"Família:", "B", "Total Família"}));
    // Each warehouse header prints once, families A and B twice, C once.
    EXPECT_EQ(countText(*doc, "Almox:"), 2);
    EXPECT_EQ(countText(*doc, "Família:"), 5);
}

TEST_F(GroupsReport, SuppressedRepeatsPrintAgainAtTopOfNewPage)
{
    const auto doc = generate();
    ASSERT_EQ(doc->pageCount(), 3);
    auto codes = [&](int page) {
        std::vector<QString> out;
        for (const PageText &t : column(*doc, page, 5))
            if (t.text.toInt() > 0)
                out.push_back(t.text);
        return out;
    };
    // Rows 8-9 (page 1) and 10-11 (page 2) all have code 200: once per page.
    EXPECT_EQ(codes(0), (std::vector<QString>{"101", "102", "103", "104", "105", "106", "107", "200"}));
    EXPECT_EQ(codes(1), (std::vector<QString>{"200", "301", "302", "303", "401", "402", "403"}));
}

TEST_F(GroupsReport, SumsRestartPerGroupAndSummaryCoversEveryRow)
{
    const auto doc = generate();
    double famA = 0, famB = 0, famC = 0;
    for (const Row &r : rows())
        (QString(r.fam) == "A" ? famA : QString(r.fam) == "B" ? famB : famC) += r.qtd;
    auto f = [](double v) { return vorne::formatFloat(kMask, v); };
    EXPECT_EQ(valuesBeside(*doc, "Total Família"), (std::vector<QString>{f(famA), f(famB), f(famC)}));
    EXPECT_EQ(valuesBeside(*doc, "Total Almox"), (std::vector<QString>{f(famA + famB), f(famC)}));
    EXPECT_EQ(valuesBeside(*doc, "Total Geral"), (std::vector<QString>{f(famA + famB + famC)}));
    EXPECT_EQ(f(famA + famB + famC), "1.363,00");
}

// The family code alone does not tell families apart: the same code in the next warehouse
// is a family of its own, with its own header and total.
TEST_F(GroupsReport, OuterBreakStartsTheInnerGroupAgainEvenWithTheSameValue)
{
    MemoryPipeline sameFamily({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"});
    sameFamily.addRow({1, "Central", "A", "101", "Item 1", 1});
    sameFamily.addRow({1, "Central", "A", "102", "Item 2", 2});
    sameFamily.addRow({2, "Filial", "A", "101", "Item 3", 4});
    report->setDataPipeline(&sameFamily);
    const auto doc = generate();
    EXPECT_EQ(countText(*doc, "Família:"), 2);
    EXPECT_EQ(valuesBeside(*doc, "Total Família"), (std::vector<QString>{"3,00", "4,00"}));
    EXPECT_EQ(valuesBeside(*doc, "Total Almox"), (std::vector<QString>{"3,00", "4,00"}));
    EXPECT_EQ(valuesBeside(*doc, "Total Geral"), (std::vector<QString>{"7,00"}));
}

TEST_F(GroupsReport, PageNofMAndPrintTimeOnEveryPageOnceGenerationEnds)
{
    // The layouts write the time as "hh:mm": minutes, not the month, after the hours.
    report->component<SystemVariable>("sysData").setFormat(QStringLiteral("dd/mm/yyyy hh:mm"));
    ReportGenerator generator(*report);
    generator.setPrintDateTime(QDateTime(QDate(2026, 3, 7), QTime(14, 5)));
    generator.start();
    ASSERT_TRUE(generator.generatePage());
    const auto doc = generator.document();
    // Page 1 exists before the others are made.
    EXPECT_EQ(doc->pageCount(), 1);
    EXPECT_FALSE(doc->isFinished());
    while (generator.generatePage()) {
    }
    ASSERT_TRUE(doc->isFinished());
    ASSERT_EQ(doc->pageCount(), 3);
    for (int p = 0; p < doc->pageCount(); ++p)
        EXPECT_EQ(countText(*doc, QStringLiteral("Página %1 de 3").arg(p + 1)), 1) << "page " << p + 1;
    EXPECT_EQ(countText(*doc, QStringLiteral("07/03/2026 14:05")), 3);
}

TEST_F(GroupsReport, BeforePrintHandlersRunOncePerReportAndPerPageHeader)
{
    const auto doc = generate();
    EXPECT_EQ(reportBeforePrint, 1);
    EXPECT_EQ(headerBeforePrint, doc->pageCount());
    for (int p = 0; p < doc->pageCount(); ++p) {
        const QString caption = QStringLiteral("Filtro da página %1").arg(p + 1);
        const auto texts = doc->texts(p);
        auto it = std::find_if(texts.begin(), texts.end(),
                               [&](const PageText &t) { return t.text == caption; });
        ASSERT_NE(it, texts.end()) << "page " << p + 1;
        // Auto-size: the box takes the width of the text that printed.
        EXPECT_NEAR(it->rect.width(), textWidthMm(it->font, caption), 0.2);
        EXPECT_DOUBLE_EQ(it->rect.left(), 5.0);
    }
}

TEST_F(GroupsReport, HiddenBandPrintsNothingButTotalsStillCount)
{
    struct Case {
        const char *band;
        const char *goneText;
    };
    for (const Case c : {Case{"bandAlmoxCab", "Almox:"}, Case{"bandDetalhe", "Item 1"},
                         Case{"bandResumo", "Total Geral"}}) {
        SCOPED_TRACE(c.band);
        SetUp();
        report->component<Band>(c.band).setVisible(false);
        const auto doc = generate();
        EXPECT_EQ(countText(*doc, c.goneText), 0);
        EXPECT_EQ(countText(*doc, "Total Almox"), 2);
        EXPECT_EQ(valuesBeside(*doc, "Total Almox").front(), "1.333,00");
    }
}

TEST_F(GroupsReport, OnPrintColourAppliesToThatLineOnly)
{
    const auto doc = generate();
    int red = 0, black = 0;
    for (int p = 0; p < doc->pageCount(); ++p) {
        for (const PageText &t : column(*doc, p, 65)) {
            if (t.font.bold() || t.text.startsWith("Página"))
                continue;  // totals and the page footer
            const bool negative = t.text.startsWith('-') && t.text != "-";
            EXPECT_EQ(t.color, negative ? QColor(Qt::red) : QColor(Qt::black)) << t.text.toStdString();
            (negative ? red : black)++;
        }
    }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(black, int(rows().size()) - 1);
    // The item itself keeps its design colour.
    EXPECT_EQ(report->component<DataText>("txtQtd").fontColor(), QColor(Qt::black));
}

TEST_F(GroupsReport, InterleavedGeneratorsEachReadTheirOwnRows)
{
    // A preview still generating while the same report goes to PDF over rows of its own
    // (a pipeline is one cursor, so each run needs its own): handlers of each must see the
    // row that generator is printing.
    ReportGenerator preview(*report);
    preview.start();
    MemoryPipeline copy = pipeline;
    report->setDataPipeline(&copy);
    const auto other = generate();  // the negative row is on page 1, still to be made
    while (preview.generatePage()) {
    }
    for (const auto *doc : {preview.document().get(), other.get()}) {
        int red = 0;
        for (int p = 0; p < doc->pageCount(); ++p)
            for (const PageText &t : column(*doc, p, 65))
                red += t.color == QColor(Qt::red) ? 1 : 0;
        EXPECT_EQ(red, 1);
    }
}

TEST_F(GroupsReport, MasksUseBrazilianSeparators)
{
    const auto doc = generate();
    std::vector<QString> quantities;
    for (int p = 0; p < doc->pageCount() && quantities.size() < 5; ++p)
        for (const PageText &t : column(*doc, p, 65))
            if (!t.font.bold() && quantities.size() < 5)
                quantities.push_back(t.text);
    // 1, zero as a lone "-", -2.5, 4, 1234.5
    EXPECT_EQ(quantities, (std::vector<QString>{"1,00", "-", "-2,50", "4,00", "1.234,50"}));
}

TEST_F(GroupsReport, EmptyPipelineGivesOnePageWithHeaderAndSummary)
{
    MemoryPipeline empty({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"});
    report->setDataPipeline(&empty);
    // A data text of the page footer has no row to read: it prints nothing.
    auto &nome = report->pageFooter().addItem<DataText>(QStringLiteral("txtNomeRodape"));
    nome.setField(QStringLiteral("NOME"));
    nome.setGeometry(QRectF(100, 0, 40, 4));
    const auto doc = generate();
    ASSERT_EQ(doc->pageCount(), 1);
    EXPECT_EQ(countText(*doc, "Relatório de Teste"), 1);
    EXPECT_EQ(valuesBeside(*doc, "Total Geral"), (std::vector<QString>{"-"}));
    EXPECT_EQ(countText(*doc, "Almox:"), 0);
}

// ---------------------------------------------------------------------------------------------

class WrapReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        report = loadTemplate(QStringLiteral(":/test/wrap.json"));
        pipeline.setColumns({"ID", "TEXTO"});
        report->setDataPipeline(&pipeline);
    }

    // Lines of the wrapped text of row `id`, in order, with their boxes.
    static std::vector<PageText> linesOf(const ReportDocument &doc, int page, double idTop,
                                         double nextTop)
    {
        std::vector<PageText> out;
        for (const PageText &t : column(doc, page, 15))
            if (t.rect.top() >= idTop - 1e-6 && t.rect.top() < nextTop - 1e-6)
                out.push_back(t);
        return out;
    }

    std::unique_ptr<Report> report;
    MemoryPipeline pipeline;
};

TEST_F(WrapReport, MultiLineTextWrapsAtWordsAndGrowsItsBand)
{
    const QString longText = QStringLiteral(
        "alfa beta gama delta épsilon zeta eta teta iota capa lambda mi ni csi ômicron pi rô");
    pipeline.addRow({1, longText});
    pipeline.addRow({2, QStringLiteral("linha um\n\nlinha três")});
    pipeline.addRow({3, QStringLiteral("curto")});
    const auto doc = generateReport(*report);
    ASSERT_EQ(doc->pageCount(), 1);
    const auto ids = column(*doc, 0, 5);
    ASSERT_EQ(ids.size(), 3u);

    const auto first = linesOf(*doc, 0, ids[0].rect.top(), ids[1].rect.top());
    ASSERT_GT(first.size(), 2u);
    const double lineHeight = first[0].rect.height();
    QStringList joined;
    const QFont font = first[0].font;
    for (size_t i = 0; i < first.size(); ++i) {
        joined << first[i].text;
        EXPECT_LE(textWidthMm(font, first[i].text), 30.0 + 0.1) << first[i].text.toStdString();
        if (i + 1 < first.size()) {
            // Greedy: the next word would not have fitted on this line.
            const QString next = first[i + 1].text.section(' ', 0, 0);
            EXPECT_GT(textWidthMm(font, first[i].text + ' ' + next), 30.0 - 0.1);
        }
        EXPECT_NEAR(first[i].rect.top(), ids[0].rect.top() + double(i) * lineHeight, 1e-6);
    }
    // Broken only at word boundaries: the words come back whole and in order.
    EXPECT_EQ(joined.join(' '), longText);
    // The band grew to hold every line: the next row starts below the last line.
    EXPECT_NEAR(ids[1].rect.top(), ids[0].rect.top() + double(first.size()) * lineHeight, 1e-6);

    // Its own line breaks stay, the empty line included (a gap of one line).
    const auto second = linesOf(*doc, 0, ids[1].rect.top(), ids[2].rect.top());
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].text, "linha um");
    EXPECT_EQ(second[1].text, "linha três");
    EXPECT_NEAR(second[1].rect.top() - second[0].rect.top(), 2 * lineHeight, 1e-6);
    EXPECT_NEAR(ids[2].rect.top() - ids[1].rect.top(), 3 * lineHeight, 1e-6);

    // A short text keeps the design height (4 mm) of its band.
    const auto lines = doc->lines(0);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NEAR(lines[2].line.y1() - ids[2].rect.top(), 4.0 - 0.25 * 25.4 / 72 / 2, 1e-6);
}

TEST_F(WrapReport, TextTallerThanAPageGoesOnOnTheNextPage)
{
    QStringList many;
    for (int i = 1; i <= 30; ++i)
        many << QStringLiteral("linha %1").arg(i);
    pipeline.addRow({1, many.join('\n')});
    pipeline.addRow({2, QStringLiteral("depois")});
    const auto doc = generateReport(*report);
    ASSERT_EQ(doc->pageCount(), 2);
    QStringList printed;
    for (int p = 0; p < doc->pageCount(); ++p)
        for (const PageText &t : column(*doc, p, 15)) {
            printed << t.text;
            // Nothing runs into the page footer (75 mm from the top of the 80 mm page).
            EXPECT_LE(t.rect.bottom(), 70.0 + 1e-6) << t.text.toStdString();
        }
    EXPECT_EQ(printed, many + QStringList{"depois"});
    EXPECT_EQ(countText(*doc, "1"), 2);  // the row's id once (not on the continuation) and page 1
}

// ---------------------------------------------------------------------------------------------

TEST(ReportItems, ImageIsStretchedOrCentredInItsBox)
{
    app();
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.setDotsPerMeterX(10000);  // 20 x 10 mm at its natural size
    picture.setDotsPerMeterY(10000);
    struct Case {
        const char *name;
        bool stretch, keepAspect;
        QRectF expected;  // box is 40 x 40 mm at (10, 0) of the band, margins 5 mm
    };
    const Case cases[] = {
        {"stretched fills the box", true, false, QRectF(15, 5, 40, 40)},
        {"stretched keeping aspect, centred", true, true, QRectF(15, 15, 40, 20)},
        {"natural size, centred", false, false, QRectF(25, 20, 20, 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        report.setMargins(QMarginsF(5, 5, 5, 5));
        report.setPaperSize(QSizeF(100, 100));
        Band &header = report.pageHeader();
        header.setHeight(45);
        auto &image = header.addItem<Image>("imgLogo");
        image.setGeometry(QRectF(10, 0, 40, 40));
        image.setStretch(c.stretch);
        image.setKeepAspect(c.keepAspect);
        image.setPicture(picture);
        MemoryPipeline none({"X"});
        report.setDataPipeline(&none);
        const auto doc = generateReport(report);
        const auto images = doc->images(0);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_NEAR(images[0].rect.x(), c.expected.x(), 1e-6);
        EXPECT_NEAR(images[0].rect.y(), c.expected.y(), 1e-6);
        EXPECT_NEAR(images[0].rect.width(), c.expected.width(), 1e-6);
        EXPECT_NEAR(images[0].rect.height(), c.expected.height(), 1e-6);
    }
}

TEST(ReportItems, ComponentsFoundByNameChangeWhatPrints)
{
    app();
    useBrazilianFormats();
    auto report = loadTemplate(QStringLiteral(":/test/groups.json"));
    MemoryPipeline data({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"},
                        {{1, "Central", "A", "1", "Único", 5.0}});
    report->setDataPipeline(&data);
    for (const char *name : {"RelatorioBeforePrint", "CabecalhoBeforePrint", "QtdPrint"})
        report->setHandler(name, [](Component &) {});
    report->component<Label>("LBTITULO").setCaption("Outro título");  // names ignore case
    report->component<Item>("txtNome").setVisible(false);
    QImage logo(10, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    auto &image = report->pageHeader().addItem<Image>("imgLogo");
    image.setGeometry(QRectF(0, 0, 10, 5));
    report->component<Image>("imgLogo").setPicture(logo);
    const auto doc = generateReport(*report);
    EXPECT_EQ(countText(*doc, "Outro título"), 1);
    EXPECT_EQ(countText(*doc, "Relatório de Teste"), 0);
    EXPECT_EQ(countText(*doc, "Único"), 0);
    EXPECT_EQ(doc->images(0).size(), 1u);
}

TEST(ReportItems, HandlerExceptionsReachTheCaller)
{
    app();
    auto report = loadTemplate(QStringLiteral(":/test/groups.json"));
    MemoryPipeline data({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"},
                        {{1, "Central", "A", "1", "Único", 5.0}});
    report->setDataPipeline(&data);
    report->setHandler("RelatorioBeforePrint", [](Component &) {});
    report->setHandler("CabecalhoBeforePrint", [](Component &) {});
    report->setHandler("QtdPrint", [](Component &) { throw vorne::Exception("falhou"); });
    EXPECT_THROW(generateReport(*report), vorne::Exception);
}

} // namespace

// A value that several rows repeat (a material's company-wide stock, on each of its
// warehouses' rows) counts once per key in group totals and the summary; the part of a
// difference that repeats it is taken off the same way. Material 7 has rows of two
// companies, 24 twice in company 1 and 22 in company 2: its stock is 46, not 70.
TEST(ReportItems, CountOnceSumsARepeatedValueOncePerKey)
{
    app();
    useBrazilianFormats();
    Report report;
    report.setMargins(QMarginsF(5, 5, 5, 5));
    report.setPaperSize(QSizeF(200, 280));
    Group &group = report.addGroup(QStringLiteral("grpGrupo"));
    group.setBreakField(QStringLiteral("GRUPO"));
    report.detail().setHeight(4);
    const QStringList key{QStringLiteral("MATERIAL"), QStringLiteral("EMPRESA")};
    auto addSums = [&](Band &band, const QString &reset) {
        band.setHeight(4);
        auto &label = band.addItem<Label>();
        label.setCaption(reset.isEmpty() ? QStringLiteral("Total") : QStringLiteral("Grupo"));
        label.setGeometry(QRectF(0, 0, 20, 4));
        auto sum = [&](const char *field, bool once, double left) {
            auto &s = band.addItem<Sum>();
            s.setField(QString::fromLatin1(field));
            s.setMask(QStringLiteral("#,0.000"));
            s.setResetGroup(reset);
            if (once)
                s.setCountOnce(QStringLiteral("ESTOQUE"), key);
            s.setGeometry(QRectF(left, 0, 30, 4));
        };
        sum("ESTOQUE", true, 30);
        sum("DIF", true, 70);
        sum("MINIMO", false, 110);  // a per-row value: every row counts
    };
    addSums(group.footer(), QStringLiteral("grpGrupo"));
    addSums(report.summary(), QString());
    // GRUPO, MATERIAL, EMPRESA, ESTOQUE, MINIMO, DIF (= ESTOQUE - MINIMO)
    MemoryPipeline rows({"GRUPO", "MATERIAL", "EMPRESA", "ESTOQUE", "MINIMO", "DIF"},
                        {{1, 7, 1, 24.0, 10.0, 14.0},
                         {1, 7, 2, 22.0, 8.0, 14.0},
                         {1, 7, 1, 24.0, 5.0, 19.0},
                         {1, 9, 1, QVariant(), 3.0, -3.0},  // no stock
                         {2, 8, 1, 5.0, 2.0, 3.0},
                         {2, 8, 1, 5.0, 4.0, 1.0}});
    report.setDataPipeline(&rows);
    const auto doc = generateReport(report);
    std::vector<std::vector<QString>> totals;
    for (const PageText &t : sortedTexts(*doc, 0)) {
        if (t.text == "Grupo" || t.text == "Total")
            totals.push_back({});
        else if (!totals.empty())
            totals.back().push_back(t.text);
    }
    // Group 1: stock 24 + 22 = 46; minimum 26; difference 46 - 26 = 20.
    // Group 2: stock 5; minimum 6; difference -1. Report: 51, 19, 32.
    const std::vector<std::vector<QString>> expected = {
        {"46,000", "20,000", "26,000"}, {"5,000", "-1,000", "6,000"}, {"51,000", "19,000", "32,000"}};
    EXPECT_EQ(totals, expected);
}

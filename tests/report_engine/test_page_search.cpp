// Searching generated pages without regard to case or accents.

#include <QGuiApplication>
#include <gtest/gtest.h>

#include "platform/report_engine/document.h"
#include "platform/report_engine/page_search.h"

using namespace vorne::report;

namespace {

// Two pages of a stock report: names with accents, a code, a caption.
const std::vector<std::vector<SearchableText>> kPages = {
    {{QRectF(10, 10, 80, 4), QStringLiteral("AÇÚCAR CRISTAL 5KG")},
     {QRectF(10, 15, 80, 4), QStringLiteral("Açúcar refinado — açúcar de confeiteiro")},
     {QRectF(100, 15, 20, 4), QStringLiteral("1.234,5")}},
    {{QRectF(10, 10, 80, 4), QStringLiteral("Almoxarifado São José")},
     {QRectF(10, 15, 80, 4), QStringLiteral("Parafuso sextavado ½\"")},
     {QRectF(10, 20, 80, 4), QStringLiteral("ﬁltro de óleo")}},
};

std::vector<SearchMatch> find(const QString &query)
{
    return findInPages(query, int(kPages.size()), [](int page) { return kPages[size_t(page)]; });
}

} // namespace

TEST(PageSearch, IgnoresCaseAndAccents)
{
    struct Case {
        const char *query;
        std::vector<std::pair<int, double>> expected; // page and top of each match's box
    } cases[] = {
        {"acucar", {{0, 10}, {0, 15}, {0, 15}}}, // every occurrence, two in one text
        {"AÇUCAR REFINADO", {{0, 15}}},
        {"sao jose", {{1, 10}}},
        {"SÃO JOSÉ", {{1, 10}}},
        {"filtro", {{1, 20}}},           // the ligature "ﬁ" reads as "fi"
        {"1/2", {}},                      // "½" is a fraction, not the text 1/2 after folding
        {"234,5", {{0, 15}}},
        {"  sextavado ", {{1, 15}}},      // blanks around the query do not count
        {"parafuso sextavado ½", {{1, 15}}},
        {"cimento", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        std::vector<std::pair<int, double>> got;
        for (const SearchMatch &m : find(QString::fromUtf8(c.query)))
            got.emplace_back(m.page, m.rect.top());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PageSearch, ReadsTheDocumentsPages)
{
    int argc = 1;
    char name[] = "tests_page_search";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    ReportDocument doc(QSizeF(210, 297), QStringLiteral("Report"));
    const int font = doc.fontId(QFont(QStringLiteral("Arial"), 8));
    for (const QString &text : {QStringLiteral("Cimento"), QStringLiteral("Açúcar mascavo")}) {
        auto page = std::make_unique<Page>();
        DrawCommand c;
        c.font = quint16(font);
        c.rect = QRectF(5, 5, 50, 4);
        page->setText(c, text);
        page->commands.push_back(c);
        doc.addPage(std::move(page));
    }
    const std::vector<SearchMatch> m = findInDocument(QStringLiteral("ACUCAR"), doc);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].page, 1);
    EXPECT_EQ(m[0].rect, QRectF(5, 5, 50, 4));
}

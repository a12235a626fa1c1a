// The PDF writer: its files read back with qpdf and poppler's tools, and set against the same
// pages painted by Qt's own PDF output (pixels compared with ImageMagick). Two sources: a
// hand-made document with what the writer has to get right, and a small generated report.

#include "helpers.h"

#include "platform/report_engine/output.h"
#include "tests/support/pdf_words.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

using namespace vorne::report;
using namespace vorne::report::test;

namespace {

bool have(const char *tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

constexpr int kPages = 3;
const QSizeF kPageMm(120, 160);

QImage gradientLogo()
{
    QImage logo(160, 64, QImage::Format_RGB32);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            logo.setPixel(x, y, qRgb(20 + x, 60 + y * 2, 140));
    return logo;
}

// A small document with what the writer has to get right: accents, the three alignments,
// a number condensed into a box too narrow for it, page numbers, lines in two colours and
// one logo on every page.
std::shared_ptr<ReportDocument> sampleDocument()
{
    auto doc = std::make_shared<ReportDocument>(kPageMm, QStringLiteral("Relatório de Teste"));
    QFont regular(QStringLiteral("Arial"));
    regular.setPointSizeF(9);
    QFont bold = regular;
    bold.setBold(true);
    bold.setPointSizeF(14);
    QFont italic = regular;
    italic.setItalic(true);
    const int fr = doc->fontId(regular), fb = doc->fontId(bold), fi = doc->fontId(italic);

    const QImage logo = gradientLogo();

    for (int p = 1; p <= kPages; ++p) {
        auto page = std::make_unique<Page>();
        auto text = [&page](int font, const QRectF &box, int flags, const QString &s,
                            DrawCommand::TextKind kind = DrawCommand::Plain, int number = 0) {
            DrawCommand c;
            c.type = DrawCommand::Text;
            c.textKind = kind;
            c.font = quint16(font);
            c.flags = quint16(flags | Qt::AlignTop);
            c.rect = box;
            c.pageNumber = number;
            if (kind == DrawCommand::Plain)
                page->setText(c, s);
            page->commands.push_back(c);
        };
        DrawCommand image;
        image.type = DrawCommand::Image;
        image.rect = QRectF(5, 5, 40, 16);
        image.index = 0;
        page->pictures.push_back(logo);
        page->commands.push_back(image);
        text(fb, QRectF(50, 8, 65, 8), Qt::AlignRight, QStringLiteral("Relatório Mensal"));
        text(fr, QRectF(5, 30, 110, 5), Qt::AlignLeft,
             QStringLiteral("Ação: preço de maçã, café e pão nº %1 (1º lote)").arg(p));
        text(fi, QRectF(5, 38, 110, 5), Qt::AlignHCenter, QStringLiteral("Observação à direção"));
        text(fr, QRectF(5, 46, 60, 5), Qt::AlignLeft, QStringLiteral("Saldo final"));
        // 1.234.567,89 needs about 21 mm at 9 pt: condensed into 14 mm, right of "Saldo".
        text(fr, QRectF(96, 46, 14, 5), Qt::AlignRight | DrawCommand::Condense,
             QStringLiteral("%1.234.567,89").arg(p));
        for (int row = 0; row < 12; ++row) {
            text(fr, QRectF(5, 56 + row * 6, 20, 5), Qt::AlignLeft, QString::number(100230 + row * 17));
            text(fr, QRectF(30, 56 + row * 6, 50, 5), Qt::AlignLeft,
                 row % 2 ? QStringLiteral("Válvula esfera") : QStringLiteral("Filtro de óleo"));
            text(fr, QRectF(85, 56 + row * 6, 30, 5), Qt::AlignRight,
                 QStringLiteral("%1,%2").arg(row * 311 + p).arg(row * 7 % 10, 2, 10, QLatin1Char('0')));
        }
        DrawCommand line;
        line.type = DrawCommand::Line;
        line.rect = QRectF(QPointF(5, 25), QPointF(115, 25));
        line.weight = 1;
        page->commands.push_back(line);
        line.rect = QRectF(QPointF(5, 140), QPointF(115, 140));
        line.color = qRgb(200, 0, 0);
        line.weight = 0.5;
        page->commands.push_back(line);
        text(fr, QRectF(5, 145, 40, 5), Qt::AlignLeft, {}, DrawCommand::PageNofM, p);
        text(fr, QRectF(60, 145, 20, 5), Qt::AlignRight, {}, DrawCommand::PageNumber, p);
        text(fr, QRectF(85, 145, 30, 5), Qt::AlignRight, {}, DrawCommand::PageCount, p);
        doc->addPage(std::move(page));
    }
    doc->setFinished(true);
    return doc;
}

// A small report as the generator makes it: the groups template (titles, group headers and
// totals, rules, "Página N de M") over three warehouses, with a logo in the page header.
struct SmallReport {
    std::unique_ptr<Report> report;
    std::unique_ptr<MemoryPipeline> rows = std::make_unique<MemoryPipeline>();

    // `withClock` false leaves the print time out, for a report made twice whose pages are
    // set against each other.
    explicit SmallReport(bool withClock = true)
    {
        useBrazilianFormats();
        report = loadTemplate(QStringLiteral(":/test/groups.json"));
        auto &logo = report->pageHeader().addItem<Image>(QStringLiteral("imgLogo"));
        logo.setGeometry(QRectF(0, 0, 20, 8));
        logo.setPicture(gradientLogo());
        if (!withClock)
            report->findComponent(QStringLiteral("sysData"))->setVisible(false);
        rows->setColumns({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"});
        for (int i = 1; i <= 30; ++i)
            rows->addRow({1 + i / 12, QStringLiteral("Almoxarifado São João %1").arg(1 + i / 12),
                          QString(QChar('A' + i / 5)), QString::number(100 + i),
                          QStringLiteral("Válvula de pressão nº %1").arg(i), i * 1234.5});
        report->setDataPipeline(rows.get());
        report->setHandler("RelatorioBeforePrint", [](Component &) {});
        report->setHandler("CabecalhoBeforePrint", [](Component &) {});
        report->setHandler("QtdPrint", [](Component &) {});
    }
};

std::shared_ptr<ReportDocument> smallReport()
{
    SmallReport r;
    return generateReport(*r.report);
}

std::shared_ptr<ReportDocument> smallReportWithoutClock()
{
    SmallReport r(false);
    return generateReport(*r.report);
}

// The document path writes pages already made; the streamed path (the print button's PDF)
// writes each page as it is made, on a second thread, with "de M" drawn at the end.
void writeDocument(const ReportDocument &doc, const QString &file)
{
    writePdf(doc, file);
}

void writeStreamed(const ReportDocument &, const QString &file)
{
    SmallReport r(false);
    writePdf(*r.report, file);
}

struct Source {
    const char *name;
    std::shared_ptr<ReportDocument> (*make)();  // the pages the file must show
    void (*write)(const ReportDocument &doc, const QString &file);
    int fonts;               // distinct faces drawn
    const char *secondPage;  // texts a reader copies from page 2
};

const Source kSources[] = {
    {"document", sampleDocument, writeDocument, 3,
     "Ação: preço de maçã, café e pão nº 2 (1º lote)|Página 2 de 3|2.234.567,89"},
    {"report", smallReport, writeDocument, 3, "Relatório de Teste|Válvula de pressão nº|Família:"},
    {"report_streamed", smallReportWithoutClock, writeStreamed, 3,
     "Relatório de Teste|Válvula de pressão nº|Família:|Página 2 de"},
};

// The same pages through Qt's PDF output, as the engine wrote them before it had a writer.
void writeWithQt(const ReportDocument &doc, const QString &file)
{
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(doc.pageSize(), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(painter, doc, i, writer.resolution() / 25.4);
    }
    painter.end();
}

QImage rendered(const QString &pdf, int page, const QString &prefix)
{
    bool ok = false;
    run("pdftoppm", {"-r", "150", "-f", QString::number(page), "-l", QString::number(page), "-singlefile", "-png",
                     pdf, prefix},
        &ok);
    if (!ok)
        return {};
    return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

class PdfFile : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(dir.isValid());
        doc = GetParam().make();
        ASSERT_GE(doc->pageCount(), 2);
        file = dir.filePath("relatorio.pdf");
        GetParam().write(*doc, file);
    }

    QTemporaryDir dir;
    std::shared_ptr<ReportDocument> doc;
    QString file;
};

TEST_P(PdfFile, FileIsWellFormed)
{
    if (!have("qpdf"))
        GTEST_SKIP() << "qpdf not installed: the file's structure is not checked";
    bool ok = false;
    const QString check = run("qpdf", {"--check", file}, &ok);
    // Exit status 0: neither errors (2) nor warnings (3).
    EXPECT_TRUE(ok) << qPrintable(check);
}

TEST_P(PdfFile, FontsAreEmbeddedSubsetsThatGiveTheTextBack)
{
    if (!have("pdffonts") || !have("pdftotext"))
        GTEST_SKIP() << "poppler-utils not installed";
    // name type encoding emb sub uni object: one line per font, all three flags "yes".
    const QStringList lines = run("pdffonts", {file}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), GetParam().fonts);  // regular, bold and italic
    for (const QString &line : lines) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 7) << qPrintable(line);
        EXPECT_EQ(f.mid(f.size() - 5, 3), QStringList({"yes", "yes", "yes"})) << qPrintable(line);
        EXPECT_TRUE(f[0].contains('+')) << "a subset is named with its tag: " << qPrintable(line);
    }

    // Every word the painter draws, page by page, is the word a reader copies.
    const std::vector<fixture::PdfWord> words = fixture::pdfWords(file);
    for (int p = 0; p < doc->pageCount(); ++p) {
        QStringList expected, got;
        for (const PageText &t : doc->texts(p))
            expected += t.text.split(' ', Qt::SkipEmptyParts);
        for (const fixture::PdfWord &w : words)
            if (w.page == p + 1)
                got += w.text;
        expected.sort();
        got.sort();
        EXPECT_EQ(got, expected) << "page " << p + 1;
    }
    const QString text = run("pdftotext", {"-f", "2", "-l", "2", file, "-"});
    for (const QString &s : QString::fromUtf8(GetParam().secondPage).split('|'))
        EXPECT_TRUE(text.contains(s)) << qPrintable(s) << "\n" << qPrintable(text);
}

TEST_P(PdfFile, LogoIsStoredOnceForAllPages)
{
    if (!have("pdfimages"))
        GTEST_SKIP() << "poppler-utils not installed";
    // page num type width height color comp bpc enc interp object ...
    const QStringList lines = run("pdfimages", {"-list", file}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(lines.size(), doc->pageCount());
    QStringList objects;
    for (const QString &line : lines) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(f.size(), 11);
        EXPECT_EQ(f[3] + 'x' + f[4], "160x64");
        objects += f[10];
    }
    objects.removeDuplicates();
    EXPECT_EQ(objects.size(), 1) << qPrintable(lines.join('\n'));
}

TEST_P(PdfFile, PagesMatchQtsOutputAndTheWordsStandWhereThePainterPutsThem)
{
    if (!have("pdftoppm") || !have("pdftotext"))
        GTEST_SKIP() << "poppler-utils not installed: pages not compared with Qt's";
    const QString qtFile = dir.filePath("qt.pdf");
    writeWithQt(*doc, qtFile);

    // Word boxes: alignment and condensing put each word within a fraction of a point.
    std::vector<fixture::PdfWord> ours = fixture::pdfWords(file), qts = fixture::pdfWords(qtFile);
    auto order = [](const fixture::PdfWord &a, const fixture::PdfWord &b) {
        return std::tie(a.page, a.text) < std::tie(b.page, b.text)
            || (a.page == b.page && a.text == b.text && a.box.top() + a.box.left() < b.box.top() + b.box.left());
    };
    std::sort(ours.begin(), ours.end(), order);
    std::sort(qts.begin(), qts.end(), order);
    ASSERT_EQ(ours.size(), qts.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_EQ(ours[i].text, qts[i].text);
        EXPECT_NEAR(ours[i].box.left(), qts[i].box.left(), 0.3) << qPrintable(ours[i].text);
        EXPECT_NEAR(ours[i].box.right(), qts[i].box.right(), 0.3) << qPrintable(ours[i].text);
        EXPECT_NEAR(ours[i].box.top(), qts[i].box.top(), 0.3) << qPrintable(ours[i].text);
    }

    // Pixels at 150 dpi (ImageMagick's count of pixels differing by more than a quarter of
    // the colour range): only anti-aliasing differs, a sliver of the ink.
    if (!have("compare"))
        GTEST_SKIP() << "imagemagick not installed: pixels not compared with Qt's";
    for (int p = 1; p <= doc->pageCount(); ++p) {
        const QImage a = rendered(file, p, dir.filePath("ours"));
        const QImage b = rendered(qtFile, p, dir.filePath("qt"));
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size());
        int ink = 0;
        for (int y = 0; y < b.height(); ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < b.width(); ++x)
                ink += qGray(row[x]) < 200 ? 1 : 0;
        }
        ASSERT_GT(ink, 3000) << "page " << p;
        QProcess compare;
        compare.start("compare", {"-metric", "AE", "-fuzz", "25%", dir.filePath("ours.png"), dir.filePath("qt.png"),
                                  "null:"});
        ASSERT_TRUE(compare.waitForFinished(60000));
        // Exit status 0: alike, 1: some differ; the count goes to standard error.
        const QString said = QString::fromUtf8(compare.readAllStandardError()).trimmed();
        ASSERT_LE(compare.exitCode(), 1) << qPrintable(said);
        bool counted = false;
        const double differ = said.toDouble(&counted);
        ASSERT_TRUE(counted) << qPrintable(said);
        EXPECT_LT(differ, ink / 200.0) << "page " << p << ": " << differ << " of " << ink << " pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, PdfFile, ::testing::ValuesIn(kSources),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

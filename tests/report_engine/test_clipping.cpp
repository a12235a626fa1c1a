// Texts are cut to their boxes when pages are laid out, so every painter shows the same
// characters; numbers are narrowed instead of cut. Read back from the drawing commands, the
// PDF's word boxes (what a reader copies) and the screen painter's pixels.

#include "helpers.h"

#include "platform/report_engine/output.h"
#include "tests/support/pdf_words.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace vorne::report;
using namespace vorne::report::test;

namespace {

constexpr double kPointsPerMm = 72 / 25.4;

// One detail line, in mm from the band's left edge (the margin is 10 mm):
//   [10, 30) an address, left-aligned, far longer than its box;
//   [30, 45) the minimum, right-aligned, "30,000";
//   [45, 60) a name, right-aligned, longer than its box;
//   [60, 80) a centred caption longer than its box;
//   [80, 88) a number much wider than its box.
class Clipping : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        useBrazilianFormats();
        ASSERT_TRUE(dir.isValid());
        report.setMargins(QMarginsF(10, 10, 10, 10));
        report.setPaperSize(QSizeF(210, 100));
        Band &detail = report.detail();
        detail.setHeight(4);
        QFont font("Arial");
        font.setPointSizeF(7);
        auto text = [&](const char *field, double left, double width, Qt::Alignment alignment) {
            auto &t = detail.addItem<DataText>();
            t.setField(field);
            t.setFont(font);
            t.setAlignment(alignment);
            t.setGeometry(QRectF(left, 0, width, 3.5));
            return &t;
        };
        text("ENDERECO", 10, 20, Qt::AlignLeft);
        text("MINIMO", 30, 15, Qt::AlignRight)->setMask("###,##0.000");
        text("NOME", 45, 15, Qt::AlignRight);
        auto &caption = detail.addItem<Label>();
        caption.setCaption("Centralizado entre vizinhos");
        caption.setFont(font);
        caption.setAlignment(Qt::AlignHCenter);
        caption.setGeometry(QRectF(60, 0, 20, 3.5));
        text("GRANDE", 80, 8, Qt::AlignRight)->setMask("###,##0.000");
        pipeline.setColumns({"ENDERECO", "MINIMO", "NOME", "GRANDE"});
        pipeline.addRow({"Corredor C - Estante 03 - Prateleira 3", 30.0,
                         "Parafuso sextavado M8 x 30 zincado", 1234567.0});
        report.setDataPipeline(&pipeline);
    }

    QTemporaryDir dir;
    Report report;
    MemoryPipeline pipeline;
};

TEST_F(Clipping, DrawingCommandsHoldOnlyWhatFits)
{
    const auto doc = generateReport(report);
    QStringList texts;
    for (const PageText &t : sortedTexts(*doc, 0))
        texts << t.text;
    ASSERT_EQ(texts.size(), 5);
    EXPECT_TRUE(texts.at(0).startsWith("Corredor C - ")) << texts.at(0).toStdString();
    EXPECT_LT(texts.at(0).size(), 30);
    EXPECT_EQ(texts.at(1), "30,000");
    EXPECT_TRUE(QString("Parafuso sextavado M8 x 30 zincado").endsWith(texts.at(2))) << texts.at(2).toStdString();
    EXPECT_LT(texts.at(2).size(), 30);
    EXPECT_TRUE(QString("Centralizado entre vizinhos").contains(texts.at(3)));
    EXPECT_FALSE(texts.at(3).startsWith("Cen") || texts.at(3).endsWith("hos")) << texts.at(3).toStdString();
    EXPECT_EQ(texts.at(4), "1.234.567,000");
}

TEST_F(Clipping, PdfHoldsOnlyWhatFitsAndNothingOverlaps)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString file = dir.filePath("clip.pdf");
    writePdf(report, file);
    const std::vector<fixture::PdfWord> words = fixture::pdfWords(file);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(fixture::overlappingWords(words).join(QLatin1Char('\n')).toStdString(), "");

    QStringList texts;
    for (const fixture::PdfWord &w : words)
        texts << w.text;
    const QString line = texts.join(' ');
    // The address keeps its beginning, the right-aligned name its end, the caption its middle.
    EXPECT_TRUE(line.startsWith("Corredor C")) << line.toStdString();
    EXPECT_FALSE(line.contains("Prateleira")) << line.toStdString();
    EXPECT_TRUE(line.contains("zincado")) << line.toStdString();
    EXPECT_FALSE(line.contains("Parafuso")) << line.toStdString();
    EXPECT_FALSE(line.contains("Centralizado")) << line.toStdString();
    EXPECT_FALSE(line.contains("vizinhos")) << line.toStdString();
    // Numbers read back whole: the minimum on its own, and the wide one narrowed into its box.
    EXPECT_TRUE(texts.contains("30,000")) << line.toStdString();
    EXPECT_TRUE(texts.contains("1.234.567,000")) << line.toStdString();

    // Every word stands inside the box of its own text (10 mm margin).
    auto boxOf = [](double left, double width) {
        return QRectF((10 + left) * kPointsPerMm, 0, width * kPointsPerMm, 1000);
    };
    for (const fixture::PdfWord &w : words) {
        QRectF box;
        if (w.text == "30,000")
            box = boxOf(30, 15);
        else if (w.text == "1.234.567,000")
            box = boxOf(80, 8);
        else if (w.box.left() < boxOf(30, 0).left())
            box = boxOf(10, 20);
        else if (w.box.left() < boxOf(60, 0).left())
            box = boxOf(45, 15);
        else
            box = boxOf(60, 20);
        const double slack = 0.2 * kPointsPerMm;
        EXPECT_GE(w.box.left(), box.left() - slack) << w.text.toStdString();
        EXPECT_LE(w.box.right(), box.right() + slack) << w.text.toStdString();
    }
}

// The screen shows the same cut: no ink right of the address box, whose neighbour is left
// empty here, beyond what the screen's hinted letters add (about a millimetre).
TEST_F(Clipping, ScreenPainterLeavesNoInkOutsideTheBox)
{
    pipeline = MemoryPipeline({"ENDERECO", "MINIMO", "NOME", "GRANDE"},
                              {{"Corredor C - Estante 03 - Prateleira 3", QVariant(), QVariant(), QVariant()}});
    report.detail().items()[3]->setVisible(false);  // the caption
    const auto doc = generateReport(report);
    const double pxPerMm = 8;
    QImage image(int(210 * pxPerMm), int(30 * pxPerMm), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintPage(painter, *doc, 0, pxPerMm);
    }
    auto inkBetween = [&](double fromMm, double toMm) {
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = int(fromMm * pxPerMm); x < int(toMm * pxPerMm); ++x)
                ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return ink;
    };
    EXPECT_GT(inkBetween(20, 40), 0);                 // the address is drawn...
    EXPECT_EQ(inkBetween(40 + 1.5, 100), 0);          // ...and stops at its box
}

} // namespace

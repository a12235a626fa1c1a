// The report archive: a generated report saved and read back page for page, its size, and
// the files it refuses.

#include "helpers.h"

#include "platform/core/exception.h"
#include "platform/report_engine/archive.h"
#include "platform/report_engine/output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

using namespace vorne::report;
using namespace vorne::report::test;

namespace {

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The message of the exception `action` throws, or "<nenhuma>".
template <class F> QString failureOf(F action)
{
    try {
        action();
    } catch (const vorne::Exception &e) {
        return e.message();
    }
    return QStringLiteral("<nenhuma>");
}

class Archive : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        useBrazilianFormats();
        ASSERT_TRUE(dir.isValid());
        report = loadTemplate(QStringLiteral(":/test/groups.json"));
        pipeline.setColumns({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"});
        for (int i = 1; i <= 40; ++i)
            pipeline.addRow({i <= 25 ? 1 : 2, i <= 25 ? "Central" : "Filial", QString(QChar('A' + (i - 1) / 10)),
                             QString::number(100 + i), QStringLiteral("Mercadoria nº %1").arg(i), i * 1000.5});
        report->setDataPipeline(&pipeline);
        report->setHandler("RelatorioBeforePrint", [](Component &) {});
        report->setHandler("CabecalhoBeforePrint", [](Component &) {});
        report->setHandler("QtdPrint", [](Component &) {});

        // What the template lacks: a logo on every page (noise, so that it does not compress
        // away), a coloured title, the page number and the page count on their own.
        logo = QImage(160, 120, QImage::Format_ARGB32);
        QRandomGenerator random(14);
        for (int y = 0; y < logo.height(); ++y)
            for (int x = 0; x < logo.width(); ++x)
                logo.setPixel(x, y, random.generate() | 0xff000000);
        Band &header = report->pageHeader();
        auto &image = header.addItem<Image>(QStringLiteral("imgLogo"));
        image.setGeometry(QRectF(0, 0, 16, 9));
        image.setPicture(logo);
        report->component<Label>(QStringLiteral("lbTitulo")).setFontColor(QColor(192, 0, 0));
        auto &number = header.addItem<SystemVariable>(QStringLiteral("sysNumero"));
        number.setVariable(SystemVariableKind::PageNumber);
        number.setGeometry(QRectF(40, 5, 10, 4));
        auto &count = header.addItem<SystemVariable>(QStringLiteral("sysTotal"));
        count.setVariable(SystemVariableKind::PageCount);
        count.setGeometry(QRectF(52, 5, 10, 4));

        document = generateReport(*report);
    }

    QTemporaryDir dir;
    std::unique_ptr<Report> report;
    MemoryPipeline pipeline;
    QImage logo;
    std::shared_ptr<ReportDocument> document;
};

TEST_F(Archive, LoadedArchiveShowsExactlyTheGeneratedPages)
{
    const int pages = document->pageCount();
    ASSERT_GT(pages, 3);
    ASSERT_EQ(countText(*document, QStringLiteral("Página 2 de %1").arg(pages)), 1);
    EXPECT_GE(countText(*document, QString::number(pages)), pages);  // the page count on every page
    ASSERT_GE(document->fontCount(), 3);
    const QString file = dir.filePath(QStringLiteral("estoque.raf"));
    saveArchive(*document, file);
    const std::shared_ptr<ReportDocument> loaded = loadArchive(file);

    EXPECT_TRUE(loaded->isFinished());
    EXPECT_EQ(loaded->documentName(), document->documentName());
    EXPECT_EQ(loaded->pageSize(), document->pageSize());
    ASSERT_EQ(loaded->pageCount(), pages);
    bool sawColour = false;
    for (int p = 0; p < pages; ++p) {
        SCOPED_TRACE(p + 1);
        const std::vector<PageText> a = document->texts(p), b = loaded->texts(p);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(b[i].text, a[i].text);
            EXPECT_EQ(b[i].rect, a[i].rect);
            EXPECT_EQ(b[i].font, a[i].font) << a[i].font.toString().toStdString();
            EXPECT_EQ(b[i].color, a[i].color);
            EXPECT_EQ(b[i].alignment, a[i].alignment);
            sawColour = sawColour || a[i].color == QColor(192, 0, 0);
        }
        const std::vector<PageLine> la = document->lines(p), lb = loaded->lines(p);
        ASSERT_EQ(la.size(), lb.size());
        for (size_t i = 0; i < la.size(); ++i) {
            EXPECT_EQ(lb[i].line, la[i].line);
            EXPECT_EQ(lb[i].weight, la[i].weight);
            EXPECT_EQ(lb[i].color, la[i].color);
        }
        const std::vector<PageImage> ia = document->images(p), ib = loaded->images(p);
        ASSERT_EQ(ia.size(), 1u);
        ASSERT_EQ(ib.size(), 1u);
        EXPECT_EQ(ib[0].rect, ia[0].rect);
        EXPECT_TRUE(ib[0].picture == logo);
    }
    EXPECT_TRUE(sawColour);
    // The logo is read once and shared by the pages, as it was when generated.
    EXPECT_EQ(loaded->page(0).pictures[0].cacheKey(), loaded->page(pages - 1).pictures[0].cacheKey());
    // ...and stored once: the file is about one compressed logo, far from one per page.
    const qint64 logoBytes = qCompress(QByteArray(reinterpret_cast<const char *>(logo.constBits()),
                                                  logo.sizeInBytes())).size();
    EXPECT_LT(QFileInfo(file).size(), logoBytes + 2000 * pages);
    EXPECT_LT(QFileInfo(file).size(), 2 * logoBytes);
}

// A byte of the file changed in place.
QByteArray flipped(QByteArray bytes, qint64 at)
{
    bytes[at] = char(bytes[at] ^ 0x04);
    return bytes;
}

quint32 crc(const QByteArray &bytes)
{
    return quint32(::crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

TEST_F(Archive, DamagedForeignShortAndNewerFilesAreRefusedByName)
{
    const QString good = dir.filePath(QStringLiteral("bom.raf"));
    saveArchive(*document, good);
    const QByteArray bytes = readAll(good);
    // Records follow the 16-byte header as kind, size, data, CRC: the logo comes first (it
    // precedes the first page that shows it), then page 1. The trailer's first 8 bytes point
    // to the index.
    const qint64 firstPage = 16 + 9 + qFromLittleEndian<quint32>(bytes.constData() + 17);
    ASSERT_EQ(bytes[firstPage], char(2));
    const qint64 index = qint64(qFromLittleEndian<quint64>(bytes.constData() + bytes.size() - 20));
    ASSERT_EQ(bytes[index], char(3));
    QByteArray newer = bytes;
    newer[8] = 2;
    qToLittleEndian(crc(newer.left(12)), newer.data() + 12);

    const struct {
        const char *name;
        QByteArray bytes;
        const char *says;
    } cases[] = {
        {"pdf", QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n"), "não é um arquivo de relatório"},
        {"texto_curto", QByteArray("RAF"), "não é um arquivo de relatório"},
        {"vazio", QByteArray(), "está vazio"},
        {"cortado_no_codigo", bytes.left(5), "incompleto"},
        {"so_cabecalho", bytes.left(16), "incompleto"},
        {"cortado_no_meio", bytes.left(bytes.size() / 2), "incompleto"},
        {"sem_o_ultimo_byte", bytes.chopped(1), "incompleto"},
        {"byte_trocado_na_pagina_1", flipped(bytes, firstPage + 30), "danificado"},
        {"byte_trocado_no_indice", flipped(bytes, index + 12), "danificado"},
        {"byte_trocado_no_cabecalho", flipped(bytes, 9), "danificado"},
        {"byte_trocado_no_final", flipped(bytes, bytes.size() - 18), "danificado"},
        {"versao_nova", newer, "versão mais nova"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QLatin1String(c.name) + QStringLiteral(".raf"));
        writeAll(file, c.bytes);
        const QString message = failureOf([&] { loadArchive(file); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
    }
    // A damaged page is found when that page is read: the others stay readable.
    writeAll(dir.filePath(QStringLiteral("pagina.raf")), flipped(bytes, firstPage + 30));
    ArchiveReader reader(dir.filePath(QStringLiteral("pagina.raf")));
    EXPECT_EQ(reader.pageCount(), document->pageCount());
    EXPECT_NO_THROW(reader.readPage(1));
    EXPECT_TRUE(failureOf([&] { reader.readPage(0); }).contains(QStringLiteral("danificado")));

    EXPECT_TRUE(failureOf([&] { loadArchive(dir.filePath(QStringLiteral("nao_existe.raf"))); })
                    .contains(QStringLiteral("Não foi possível abrir")));
    // The good file itself still loads: the cases above are what made it fail.
    EXPECT_EQ(loadArchive(good)->pageCount(), document->pageCount());
}

TEST_F(Archive, AFailedOrAbandonedSaveLeavesNothingUnderTheName)
{
    const QString missing = dir.filePath(QStringLiteral("nao/existe/estoque.raf"));
    const QString message = failureOf([&] { saveArchive(*document, missing); });
    EXPECT_TRUE(message.contains(QStringLiteral("Não foi possível gravar"))) << message.toStdString();
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nao"))));

    // A save that stops half-way keeps the archive that was there, and no temporary file.
    const QString file = dir.filePath(QStringLiteral("estoque.raf"));
    saveArchive(*document, file);
    const QByteArray before = readAll(file);
    {
        ArchiveWriter writer(file, document->pageSize(), QStringLiteral("Outro"));
        writer.addFont(document->font(0));
        writer.appendPage(document->page(0));
    }
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("estoque.raf")});
}

// Pages appended as they are made, fonts added along the way: what a page file does.
TEST_F(Archive, PagesStreamedThroughTheWriterAreReadBackByNumber)
{
    ReportGenerator generator(*report);
    generator.setKeepPages(false);
    generator.start();
    const std::shared_ptr<ReportDocument> streamed = generator.document();
    const QString file = dir.filePath(QStringLiteral("paginas.raf"));
    ArchiveWriter writer(file, streamed->pageSize(), streamed->documentName());
    int fonts = 0;
    while (generator.generatePage()) {
        while (fonts < streamed->fontCount())
            writer.addFont(streamed->font(fonts++));
        writer.appendPage(*generator.takeLastPage());
    }
    EXPECT_EQ(writer.pagesWritten(), document->pageCount());
    writer.finish(writer.pagesWritten());

    ArchiveReader reader(file);
    ASSERT_EQ(reader.pageCount(), document->pageCount());
    EXPECT_EQ(reader.pageCountForText(), document->pageCount());
    EXPECT_EQ(int(reader.fonts().size()), document->fontCount());
    // Last page first: each page stands on its own. (Their texts hold the print time, which
    // may have moved on since the first generation; the layout may not.)
    for (int p = reader.pageCount() - 1; p >= 0; --p) {
        SCOPED_TRACE(p);
        const std::unique_ptr<Page> page = reader.readPage(p);
        ASSERT_EQ(page->commands.size(), document->page(p).commands.size());
        for (size_t i = 0; i < page->commands.size(); ++i) {
            EXPECT_EQ(page->commands[i].rect, document->page(p).commands[i].rect);
            EXPECT_EQ(page->commands[i].textKind, document->page(p).commands[i].textKind);
        }
    }
}

TEST_F(Archive, PdfOfTheLoadedArchiveReadsAsThePdfOfTheReport)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString file = dir.filePath(QStringLiteral("estoque.raf"));
    saveArchive(*document, file);
    writePdf(*document, dir.filePath(QStringLiteral("original.pdf")));
    writePdf(*loadArchive(file), dir.filePath(QStringLiteral("arquivo.pdf")));
    auto text = [&](const QString &pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), dir.filePath(pdf), QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString original = text(QStringLiteral("original.pdf"));
    EXPECT_TRUE(original.contains(QStringLiteral("Mercadoria nº 40")));
    EXPECT_TRUE(original.contains(QStringLiteral("Página 2 de %1").arg(document->pageCount())));
    EXPECT_EQ(text(QStringLiteral("arquivo.pdf")), original);
}

} // namespace

namespace {

// Each page's texts, page numbers resolved by the document that holds it.
QStringList pageTexts(const ReportDocument &doc, int index)
{
    QStringList out;
    for (const PageText &t : doc.texts(index))
        out << t.text;
    return out;
}

} // namespace

// The page file: pages go to a file as they are made and come back from it, while the report
// is still being generated, exactly as memory would have held them; "Página N de M" counts
// the pages made so far until the end.
TEST_F(Archive, APageFileGivesBackThePagesWhileTheyAreMade)
{
    const QDateTime when(QDate(2024, 5, 17), QTime(9, 30));
    ReportGenerator inMemory(*report);
    inMemory.setPrintDateTime(when);
    inMemory.start();
    while (inMemory.generatePage()) {
    }
    const ReportDocument &expected = *inMemory.document();
    const int pages = expected.pageCount();
    ASSERT_GT(pages, 3);

    auto generator = std::make_unique<ReportGenerator>(*report);
    generator->setPrintDateTime(when);
    generator->start();
    std::shared_ptr<ReportDocument> filed = generator->document();
    filed->usePageFile(dir.path());
    ASSERT_TRUE(filed->hasPageFile());
    ASSERT_TRUE(generator->generatePage());
    ASSERT_TRUE(generator->generatePage());
    EXPECT_EQ(filed->pageCount(), 2);
    EXPECT_TRUE(pageTexts(*filed, 0).contains(QStringLiteral("Página 1 de 2")));
    while (generator->generatePage()) {
    }
    ASSERT_TRUE(filed->isFinished());
    ASSERT_EQ(filed->pageCount(), pages);
    // Read in an order the small cache cannot hold, last page first.
    for (int p = pages - 1; p >= 0; --p) {
        SCOPED_TRACE(p + 1);
        EXPECT_EQ(pageTexts(*filed, p), pageTexts(expected, p));
        EXPECT_EQ(filed->lines(p).size(), expected.lines(p).size());
        ASSERT_EQ(filed->images(p).size(), 1u);
        EXPECT_TRUE(filed->images(p)[0].picture == logo);
    }
    EXPECT_EQ(countText(*filed, QStringLiteral("Página %1 de %1").arg(pages)), 1);

    // Kept as an archive, the pages read back from the page file are the same again.
    const QString file = dir.filePath(QStringLiteral("do_arquivo_de_paginas.raf"));
    saveArchive(*filed, file);
    const auto loaded = loadArchive(file);
    ASSERT_EQ(loaded->pageCount(), pages);
    EXPECT_EQ(pageTexts(*loaded, pages - 1), pageTexts(expected, pages - 1));

    // The file goes with the document.
    const auto pageFiles = [&] { return QDir(dir.path()).entryList({QStringLiteral("vorne-pages-*")}, QDir::Files).size(); };
    EXPECT_EQ(pageFiles(), 1);
    generator.reset();
    filed.reset();
    EXPECT_EQ(pageFiles(), 0);
}

// A reader that follows its writer sees each page as soon as it is appended, and checks what
// it reads: a page damaged in the file is refused by name, the pages around it still read.
TEST_F(Archive, AFollowingReaderReadsPagesAsTheyAreWrittenAndRefusesDamage)
{
    const QString file = dir.filePath(QStringLiteral("seguindo.raf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ArchiveWriter writer(out, document->pageSize(), document->documentName());
    for (int i = 0; i < document->fontCount(); ++i)
        writer.addFont(document->font(i));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ArchiveReader reader(in, file, writer);
    EXPECT_EQ(reader.pageCount(), 0);
    EXPECT_EQ(reader.pageSize(), document->pageSize());
    EXPECT_TRUE(failureOf([&] { reader.readPage(0); }).contains(QStringLiteral("não tem a página 1")));
    for (int p = 0; p < 3; ++p) {
        writer.appendPage(document->page(p));
        ASSERT_EQ(reader.pageCount(), p + 1);
        const std::unique_ptr<Page> back = reader.readPage(p);
        EXPECT_EQ(back->text, document->page(p).text);
        EXPECT_EQ(back->commands.size(), document->page(p).commands.size());
    }

    // The last byte written is the last page's checksum.
    QFile change(file);
    ASSERT_TRUE(change.open(QIODevice::ReadWrite));
    ASSERT_TRUE(change.seek(writer.bytesWritten() - 1));
    const char last = change.read(1).at(0);
    ASSERT_TRUE(change.seek(writer.bytesWritten() - 1));
    change.write(QByteArray(1, char(last ^ 0x10)));
    change.close();
    EXPECT_TRUE(failureOf([&] { reader.readPage(2); }).contains(QStringLiteral("danificado")));
    EXPECT_EQ(reader.readPage(1)->text, document->page(1).text);
}

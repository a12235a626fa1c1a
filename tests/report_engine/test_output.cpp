// Output devices: PDF files (read back with poppler's tools) and a printer printing to a file.

#include "helpers.h"

#include "platform/core/exception.h"
#include "platform/report_engine/archive.h"
#include "platform/report_engine/output.h"
#include "tests/support/pdf_words.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

using namespace vorne::report;
using namespace vorne::report::test;

namespace {

class PdfOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        useBrazilianFormats();
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()
            || QStandardPaths::findExecutable("pdftoppm").isEmpty())
            GTEST_SKIP() << "poppler-utils not installed";
        ASSERT_TRUE(dir.isValid());
        report = loadTemplate(QStringLiteral(":/test/groups.json"));
        pipeline.setColumns({"ALMOX", "ALMOX_NOME", "FAM", "CODIGO", "NOME", "QTD"});
        for (int i = 1; i <= 40; ++i)
            pipeline.addRow({i <= 25 ? 1 : 2, i <= 25 ? "Central" : "Filial",
                             QString(QChar('A' + (i - 1) / 10)), QString::number(100 + i),
                             QStringLiteral("Mercadoria nº %1").arg(i), i * 1000.5});
        report->setDataPipeline(&pipeline);
        report->setHandler("RelatorioBeforePrint", [this](Component &) { ++reportBeforePrint; });
        report->setHandler("CabecalhoBeforePrint", [](Component &) {});
        report->setHandler("QtdPrint", [](Component &) {});
    }

    int pdfPages(const QString &file)
    {
        const QString info = run("pdfinfo", {file});
        for (const QString &line : info.split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }

    QTemporaryDir dir;
    std::unique_ptr<Report> report;
    MemoryPipeline pipeline;
    int reportBeforePrint = 0;
};

TEST_F(PdfOutput, StreamedPdfShowsTextsAndPageCountOnEveryPage)
{
    const QString file = dir.filePath("relatorio.pdf");
    writePdf(*report, file);
    // The pages are made once, and the report's before-print runs once.
    EXPECT_EQ(reportBeforePrint, 1);
    const auto doc = generateReport(*report);
    const int pages = doc->pageCount();
    ASSERT_GT(pages, 3);
    EXPECT_EQ(pdfPages(file), pages);
    const QString text = run("pdftotext", {"-layout", file, "-"});
    EXPECT_TRUE(text.contains("Relatório de Teste"));
    EXPECT_TRUE(text.contains("Mercadoria nº 40"));
    EXPECT_TRUE(text.contains("Família:"));
    EXPECT_TRUE(text.contains("1.000,50"));
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %2").arg(p).arg(pages))) << p;

    // The first page renders as a white page with dark text on it, not an empty sheet.
    bool rendered = false;
    run("pdftoppm", {"-r", "60", "-f", "1", "-l", "1", "-png", file, dir.filePath("pagina")}, &rendered);
    ASSERT_TRUE(rendered);
    QImage image(dir.filePath("pagina-1.png"));
    if (image.isNull())
        image.load(dir.filePath("pagina-01.png"));
    ASSERT_FALSE(image.isNull());
    // 100 x 80 mm at 60 dpi.
    EXPECT_NEAR(image.width(), 100 / 25.4 * 60, 2);
    EXPECT_NEAR(image.height(), 80 / 25.4 * 60, 2);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 200);
    EXPECT_LT(dark, image.width() * image.height() / 4);
}

// Every way a PDF file is made from generated pages ends in the engine's own writer, with the
// pages asked for: the words of each page of the file are the words of the document's page it
// should hold (so a range, copies and "Página N de M" are all checked).
TEST_F(PdfOutput, EveryPdfFileOfADocumentIsWrittenByTheEngine)
{
    const auto doc = generateReport(*report);
    const int n = doc->pageCount();
    ASSERT_GT(n, 3);
    auto printerTo = [](QPrinter &printer, const QString &file, int from, int to, int copies) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        printer.setCopyCount(copies);
    };
    struct Case {
        const char *name;
        std::function<void(const QString &file)> write;
        QList<int> pages;  // the document's pages, in the file's order
    };
    QList<int> all;
    for (int p = 1; p <= n; ++p)
        all << p;
    const Case cases[] = {
        // The archive window's "Salvar como PDF" and the e-mail attachment.
        {"document", [&](const QString &f) { ASSERT_TRUE(writePdf(*doc, f)); }, all},
        {"printer_to_file",
         [&](const QString &f) {
             QPrinter printer(QPrinter::HighResolution);
             printerTo(printer, f, 0, 0, 1);
             ASSERT_TRUE(printDocument(*doc, printer));
         },
         all},
        {"printer_range_and_copies",
         [&](const QString &f) {
             QPrinter printer(QPrinter::HighResolution);
             printerTo(printer, f, 2, 3, 2);
             ASSERT_TRUE(printDocument(*doc, printer));
         },
         {2, 3, 2, 3}},
        // The preview's print button, the archive window's and the inconsistency list's.
        {"print_dialog_file",
         [&](const QString &f) {
             setPrintDialogHook([&](QPrinter &printer) {
                 printerTo(printer, f, 3, 99, 1);  // past the end: up to the last page
                 return true;
             });
             const bool printed = printWithDialog(*doc);
             setPrintDialogHook({});
             ASSERT_TRUE(printed);
         },
         all.mid(2)},
        // The report window's print button: a PDF of one copy is written while the pages are
        // made (the count still unknown when the range is chosen); copies go through a page file.
        {"print_report_range",
         [&](const QString &f) {
             setPrintDialogHook([&](QPrinter &printer) {
                 printerTo(printer, f, 2, 3, 1);
                 return true;
             });
             const bool printed = printReport(*report);
             setPrintDialogHook({});
             ASSERT_TRUE(printed);
         },
         {2, 3}},
        {"print_report_past_the_end_and_copies",
         [&](const QString &f) {
             setPrintDialogHook([&](QPrinter &printer) {
                 printerTo(printer, f, n - 1, 999, 2);
                 return true;
             });
             const bool printed = printReport(*report);
             setPrintDialogHook({});
             ASSERT_TRUE(printed);
         },
         {n - 1, n, n - 1, n}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QStringLiteral("%1.pdf").arg(c.name));
        c.write(file);
        EXPECT_TRUE(run("pdfinfo", {file}).contains(QRegularExpression("Producer:\\s+Vorne\\n")))
            << qPrintable(run("pdfinfo", {file}));
        ASSERT_EQ(pdfPages(file), c.pages.size());
        const std::vector<fixture::PdfWord> words = fixture::pdfWords(file);
        for (int i = 0; i < c.pages.size(); ++i) {
            QStringList expected, got;
            for (const PageText &t : doc->texts(c.pages[i] - 1))
                expected += t.text.split(' ', Qt::SkipEmptyParts);
            for (const fixture::PdfWord &w : words)
                if (w.page == i + 1)
                    got += w.text;
            // A report printed again may be stamped a minute later than the document.
            const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d$"));
            expected.removeIf([&](const QString &w) { return clock.match(w).hasMatch(); });
            got.removeIf([&](const QString &w) { return clock.match(w).hasMatch(); });
            expected.sort();
            got.sort();
            EXPECT_EQ(got, expected) << "page " << i + 1 << " of the file";
        }
    }
}

// A stopped or failed file is not left half-written.
TEST_F(PdfOutput, StoppedOrFailedPdfLeavesNoFile)
{
    const auto doc = generateReport(*report);
    const QString file = dir.filePath("relatorio.pdf");
    PdfOptions stopAtTwo;
    QList<int> told;
    stopAtTwo.progress = [&](int done, int total) {
        EXPECT_EQ(total, doc->pageCount());
        told << done;
        return done < 2;
    };
    EXPECT_FALSE(writePdf(*doc, file, stopAtTwo));
    EXPECT_EQ(told, QList<int>({1, 2}));
    EXPECT_FALSE(QFile::exists(file));

    // A handler failing part-way through a streamed report.
    report->setHandler("QtdPrint", [this](Component &) {
        if (report->currentValue("CODIGO").toInt() == 130)
            throw vorne::Exception("dados inválidos");
    });
    EXPECT_THROW(writePdf(*report, file), vorne::Exception);
    EXPECT_FALSE(QFile::exists(file));

    // A report already at that name stays as it was, and nothing is left beside it.
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("o relatório de ontem");
    }
    EXPECT_THROW(writePdf(*report, file), vorne::Exception);
    EXPECT_FALSE(writePdf(*doc, file, stopAtTwo));
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("o relatório de ontem"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("relatorio.pdf")});

    // A file that cannot be made is a clear error naming it, whether pages are made or read back.
    const QString unwritable = dir.filePath("nao/existe/relatorio.pdf");
    for (const std::function<void()> &write : {std::function<void()>([&] { writePdf(*doc, unwritable); }),
                                               std::function<void()>([&] { writePdf(*report, unwritable); })}) {
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const vorne::Exception &e) {
            EXPECT_TRUE(e.message().contains("relatorio.pdf")) << e.what();
        }
    }
}

// HOME (and the XDG folders that follow it) pointed elsewhere for one test.
class HomeFolder {
public:
    explicit HomeFolder(const QString &home)
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME")), m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_CONFIG_HOME");  // user-dirs.dirs is read from the new home
    }
    ~HomeFolder()
    {
        qputenv("HOME", m_home);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
    }

private:
    QByteArray m_home;
    QByteArray m_config;
    bool m_hadConfig;
};

// A new account has no documents folder yet: printing to a file must still find a folder it
// can write, or the print dialog refuses the file it offers.
// A print job shows the pages done so far; "Cancelar" stops it and the operation says it did
// not print.
TEST_F(PdfOutput, PrintingShowsItsProgressAndCanBeCancelled)
{
    const int pages = generateReport(*report)->pageCount();
    ASSERT_GT(pages, 2);
    const QString file = dir.filePath("impresso.pdf");
    setPrintDialogHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    setPrintProgressDelay(0);
    struct Restore {
        ~Restore()
        {
            setPrintDialogHook({});
            setPrintProgressDelay(800);
        }
    } restore;

    // Left alone, the job prints every page, written to the file as they are made.
    QStringList seen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *p = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
            if (seen.isEmpty() || seen.last() != p->labelText())
                seen << p->labelText();
    });
    watch.start();
    EXPECT_TRUE(printReport(*report));
    EXPECT_EQ(pdfPages(file), pages);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), QStringLiteral("Imprimindo página 1..."));
    // Two copies: the pages are made first, then both copies are printed from them.
    seen.clear();
    setPrintDialogHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setCopyCount(2);
        return true;
    });
    EXPECT_TRUE(printReport(*report));
    EXPECT_EQ(pdfPages(file), 2 * pages);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), QStringLiteral("Gerando página 1...")) << "the pages made first are counted too";
    EXPECT_EQ(seen.last(), QStringLiteral("Imprimindo página %1 de %1").arg(2 * pages));
    setPrintDialogHook([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return true;
    });
    // A PDF file chosen in the print dialog is written by the engine's own writer.
    EXPECT_TRUE(run("pdfinfo", {file}).contains(QRegularExpression("Producer:\\s+Vorne"))) << run("pdfinfo", {file}).toStdString();

    // "Cancelar" on the first page stops the job, a report's or pages already made; the file
    // printed before stays as it was (no half-written one takes its place).
    const auto bytesOf = [](const QString &f) {
        QFile in(f);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray printed = bytesOf(file);
    ASSERT_FALSE(printed.isEmpty());
    watch.disconnect();
    bool cancelled = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *p = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()); p && !cancelled) {
            cancelled = true;
            p->cancel();
        }
    });
    EXPECT_FALSE(printReport(*report));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(bytesOf(file), printed) << "a cancelled job leaves no partial PDF";
    const auto doc = generateReport(*report);
    cancelled = false;
    EXPECT_FALSE(printWithDialog(*doc));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(bytesOf(file), printed);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(file).fileName()});
}

TEST(PrintDefaults, DefaultFilesGoToAFolderThatExistsAndCanBeWritten)
{
    app();
    useBrazilianFormats();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString emptyHome = dir.filePath("nova");
    const QString homeWithFile = dir.filePath("com_arquivo");
    const QString fileAsHome = dir.filePath("arquivo_como_home");
    QDir().mkpath(emptyHome);
    QDir().mkpath(homeWithFile);
    QFile(homeWithFile + "/Documents").open(QIODevice::WriteOnly);  // a file where the folder goes
    QFile(fileAsHome).open(QIODevice::WriteOnly);
    const struct {
        const char *name;
        QString home;
        QString folder;
    } cases[] = {
        {"documents_created", emptyHome, emptyHome + "/Documents"},
        {"documents_blocked_by_a_file", homeWithFile, homeWithFile},
        {"home_unusable", fileAsHome, QDir::tempPath()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HomeFolder home(c.home);
        EXPECT_EQ(documentsFolder(), c.folder);
        EXPECT_TRUE(QFileInfo(c.folder).isDir());
        EXPECT_EQ(defaultPrintFileName(), c.folder + "/Report.pdf");
        EXPECT_EQ(defaultArchiveFileName(), c.folder + "/ReportArchive.raf");
    }

    // Printing to the file the dialog offers works in the new home.
    HomeFolder home(emptyHome);
    QFile::remove(emptyHome + "/Documents");
    QDir(emptyHome + "/Documents").removeRecursively();
    ReportDocument doc(QSizeF(100, 80), "Teste");
    auto page = std::make_unique<Page>();
    DrawCommand c;
    c.font = quint16(doc.fontId(QFont("Arial", 10)));
    c.rect = QRectF(5, 5, 50, 5);
    page->setText(c, QStringLiteral("Estoque"));
    page->commands.push_back(c);
    doc.addPage(std::move(page));
    // With no printer installed the dialog already offers that file: accepted as offered.
    setPrintDialogHook([](QPrinter &printer) {
        if (!QPrinterInfo::availablePrinters().isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(defaultPrintFileName());
        }
        return true;
    });
    const bool printed = printWithDialog(doc);
    setPrintDialogHook({});
    EXPECT_TRUE(printed);
    const QString file = emptyHome + "/Documents/Report.pdf";
    EXPECT_TRUE(run("pdfinfo", {file}).contains(QRegularExpression("Producer:\\s+Vorne\\n"))) << "the engine's writer";
    EXPECT_EQ(run("pdftotext", {file, "-"}).trimmed(), QStringLiteral("Estoque"));
}

} // namespace

#include "output.h"

#include "generator.h"
#include "pdf_writer_p.h"
#include "text_line_p.h"

#include "platform/core/exception.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTextLayout>

#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace vorne::report {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr qint64 kProgressEveryMs = 50;

QPageLayout layoutFor(const QSizeF &pageSizeMm)
{
    const bool landscape = pageSizeMm.width() > pageSizeMm.height();
    const QSizeF portrait = landscape ? pageSizeMm.transposed() : pageSizeMm;
    // Fuzzy matching turns 210.079 x 296.863 into the printer's own A4.
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::function<bool(QPrinter &)> &printDialogHook()
{
    static std::function<bool(QPrinter &)> hook;
    return hook;
}

// How long printing runs before its progress window shows: short jobs never flash one.
int &printProgressDelay()
{
    static int delayMs = 800;
    return delayMs;
}

} // namespace

PagePainter::PagePainter(QPainter &painter, const ReportDocument &document, double unitsPerMm)
    : m_painter(painter), m_document(document), m_scale(unitsPerMm)
{
}

// The document's font `id` at this scale: point size chosen so that the device draws the
// font's real size times the zoom. Fonts are taken as they come, since a document being
// generated adds them page by page.
PagePainter::FontState &PagePainter::fontState(int id)
{
    while (int(m_fonts.size()) <= id) {
        const double dpi = m_painter.device() ? m_painter.device()->logicalDpiY() : 96;
        QFont f = m_document.font(int(m_fonts.size()));
        f.setPointSizeF(f.pointSizeF() * m_scale * 25.4 / dpi);
        m_fonts.push_back(std::make_unique<FontState>());
        m_fonts.back()->font = f;
    }
    return *m_fonts[size_t(id)];
}

PagePainter::~PagePainter() = default;

void PagePainter::drawText(const DrawCommand &c, const QRectF &box, QStringView text)
{
    FontState &f = fontState(c.font);
    if (c.font != m_currentFont) {
        m_painter.setFont(f.font);
        m_currentFont = c.font;
        if (!f.hasDeviceFont) {
            f.deviceFont = m_painter.font();  // resolved for the device, as drawText lays out
            f.hasDeviceFont = true;
        }
    }
    const int flags = (int(c.flags) & ~int(DrawCommand::Condense)) | Qt::TextDontClip | Qt::TextSingleLine;
    if (!detail::isPlainLine(text, f.font)) {
        m_painter.drawText(box, flags, text.toString());
        return;
    }
    // Reports repeat most of their texts (captions, codes, quantities): shaping each once
    // and drawing the shaped line again puts the same glyphs where drawText would.
    auto it = f.lines.find(text);
    if (it == f.lines.end()) {
        if (f.lines.size() >= kMaxCachedLines)
            f.lines.clear();
        it = f.lines.emplace(text.toString(),
                             detail::layOutLine(text.toString(), f.deviceFont, m_painter.layoutDirection()))
                 .first;
    }
    QTextLine line = it->second->lineAt(0);
    const detail::LinePlacement at = detail::placeLine(box, c.flags, line.horizontalAdvance());
    if (at.scaleX != 1) {
        m_painter.save();
        m_painter.translate(at.x, box.y());
        m_painter.scale(at.scaleX, 1.0);
        line.draw(&m_painter, QPointF(0, 0));
        m_painter.restore();
        return;
    }
    line.draw(&m_painter, QPointF(at.x, box.y()));
}

void PagePainter::paint(const Page &page, const QPointF &origin)
{
    const double s = m_scale;
    auto toDevice = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.x() * s, origin.y() + mm.y() * s, mm.width() * s,
                      mm.height() * s);
    };

    m_currentFont = -1;
    QRgb currentColor = 0;
    bool penIsText = false;
    for (const DrawCommand &c : page.commands) {
        switch (c.type) {
        case DrawCommand::Text: {
            if (!penIsText || c.color != currentColor) {
                m_painter.setPen(QColor::fromRgba(c.color));
                currentColor = c.color;
                penIsText = true;
            }
            if (c.textKind == DrawCommand::Plain)
                drawText(c, toDevice(c.rect), page.textOf(c));
            else
                drawText(c, toDevice(c.rect), m_document.textOf(page, c));
            break;
        }
        case DrawCommand::Line: {
            QPen pen(QColor::fromRgba(c.color), std::max(0.0, c.weight * kMmPerPoint * s));
            pen.setCapStyle(Qt::FlatCap);
            m_painter.setPen(pen);
            penIsText = false;
            const QPointF a = origin + c.rect.topLeft() * s;
            const QPointF b = origin + c.rect.bottomRight() * s;
            m_painter.drawLine(a, b);
            break;
        }
        case DrawCommand::Image:
            m_painter.drawImage(toDevice(c.rect), page.pictures[size_t(c.index)]);
            break;
        }
    }
}

void paintPage(QPainter &painter, const ReportDocument &document, const Page &page,
               double unitsPerMm, const QPointF &origin)
{
    PagePainter(painter, document, unitsPerMm).paint(page, origin);
}

void paintPage(QPainter &painter, const ReportDocument &document, int index, double unitsPerMm,
               const QPointF &origin)
{
    paintPage(painter, document, document.page(index), unitsPerMm, origin);
}

[[noreturn]] static void cannotWrite(const QString &fileName)
{
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\"")
                        .arg(QDir::toNativeSeparators(fileName)));
}

namespace {

// A PDF file being written by the engine's writer. It takes the file's name only when finish()
// succeeds (the writer writes beside it), so a cancelled job, a failed write or an exception
// while pages are made leaves no half-written file, and a file already there stays as it was.
class PdfFileSink {
public:
    PdfFileSink(const QString &fileName, const ReportDocument &document)
        : m_fileName(fileName),
          m_writer(std::make_unique<detail::PdfWriter>(fileName, document,
                                                       layoutFor(document.pageSize()).fullRectPoints().size()))
    {
        if (!m_writer->open())
            cannotWrite(fileName);
    }

    PdfFileSink(const PdfFileSink &) = delete;
    PdfFileSink &operator=(const PdfFileSink &) = delete;

    detail::PdfWriter &writer() { return *m_writer; }

    void finish()
    {
        if (!m_writer->finish())
            cannotWrite(m_fileName);
        m_writer.reset();
    }

private:
    QString m_fileName;
    std::unique_ptr<detail::PdfWriter> m_writer;
};

// Writes a PDF file on a thread of its own while the next pages are made: laying out and
// packing a page's drawing costs about as much as making it, and a second core does it
// meanwhile. Everything the writer does (pages, fonts, the end of the file, its destruction)
// happens on that thread; the maker hands over pages and the document's fonts as they appear,
// since the document's own font table grows on the maker's side.
// An error of the writer reaches the maker at its next call; destroying it before finish()
// stops the writer and leaves no file.
class PdfWriterThread {
public:
    PdfWriterThread(std::unique_ptr<PdfFileSink> sink, const ReportDocument &document)
        : m_document(document), m_sink(std::move(sink)), m_thread([this] { run(); })
    {
    }

    ~PdfWriterThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    PdfWriterThread(const PdfWriterThread &) = delete;
    PdfWriterThread &operator=(const PdfWriterThread &) = delete;

    // Queues `page`, waiting while the writer is a few pages behind.
    void write(std::unique_ptr<Page> page)
    {
        Item item{std::move(page), newFonts()};
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < kMaxQueued || m_error; });
        throwError();
        m_queue.push_back(std::move(item));
        lock.unlock();
        m_changed.notify_all();
    }

    // Writes the rest and the end of the file (the document knows its page count by now).
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(Item{nullptr, newFonts()});
        }
        m_changed.notify_all();
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_finished || m_error; });
        throwError();
    }

private:
    struct Item {
        std::unique_ptr<Page> page;  // none: the end of the file
        std::vector<QFont> fonts;    // the document's fonts added since the last item
    };
    static constexpr size_t kMaxQueued = 8;

    std::vector<QFont> newFonts()
    {
        std::vector<QFont> fonts;
        for (; m_fontsGiven < m_document.fontCount(); ++m_fontsGiven)
            fonts.push_back(m_document.font(m_fontsGiven));
        return fonts;
    }

    void throwError()
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

    void run()
    {
        try {
            for (;;) {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_stop; });
                if (m_stop)
                    break;
                Item item = std::move(m_queue.front());
                m_queue.pop_front();
                lock.unlock();
                m_changed.notify_all();
                for (const QFont &f : item.fonts)
                    m_sink->writer().addFont(f);
                if (item.page) {
                    m_sink->writer().writePage(*item.page);
                    continue;
                }
                m_sink->finish();
                lock.lock();
                m_finished = true;
                lock.unlock();
                m_changed.notify_all();
                break;
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_error = std::current_exception();
        }
        // Fonts made on this thread go with it; a file not finished is dropped here.
        m_sink.reset();
        m_changed.notify_all();
    }

    const ReportDocument &m_document;  // read on the maker's side only
    int m_fontsGiven = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_queue;
    bool m_stop = false;
    bool m_finished = false;
    std::exception_ptr m_error;
    std::unique_ptr<PdfFileSink> m_sink;
    std::thread m_thread;  // last: starts once the rest is ready
};

} // namespace

// Makes the report's pages and writes pages from..to (1-based; `to` 0 for the last) to a PDF
// file as they are made, each dropped once written: memory does not grow with the report and
// nothing goes through a page file. Texts showing the page count are written at the end, when
// it is known, so the pages are made only once. `pageMade` is told each page made; returning
// false stops, leaving no file, and this returns false.
static bool streamPdf(Report &report, const QString &fileName, int from, int to,
                      const std::function<bool(int page)> &pageMade)
{
    ReportGenerator generator(report);
    generator.setKeepPages(false);
    generator.start(true);
    const std::shared_ptr<ReportDocument> doc = generator.document();

    auto sink = std::make_unique<PdfFileSink>(fileName, *doc);
    sink->writer().deferPageCount();
    PdfWriterThread pdf(std::move(sink), *doc);
    while (generator.generatePage()) {
        std::unique_ptr<Page> page = generator.takeLastPage();
        const int made = generator.pagesMade();
        if (made >= from && (to <= 0 || made <= to))
            pdf.write(std::move(page));
        if (pageMade && !pageMade(made))
            return false;
    }
    doc->setKnownPageCount(generator.pagesMade());
    pdf.finish();
    return true;
}

void writePdf(Report &report, const QString &fileName,
              const std::function<void(int page)> &pageWritten)
{
    streamPdf(report, fileName, 1, 0, [&pageWritten](int page) {
        if (pageWritten)
            pageWritten(page);
        return true;
    });
}

bool writePdf(const ReportDocument &document, const QString &fileName, const PdfOptions &options)
{
    const int from = std::max(1, options.fromPage);
    const int to = options.toPage > 0 ? std::min(options.toPage, document.pageCount()) : document.pageCount();
    const int copies = std::max(1, options.copies);
    const int total = std::max(0, to - from + 1) * copies;
    PdfFileSink pdf(fileName, document);
    int done = 0;
    for (int copy = 0; copy < copies; ++copy) {
        for (int p = from; p <= to; ++p) {
            pdf.writer().writePage(document.page(p - 1));
            ++done;
            if (options.progress && !options.progress(done, total))
                return false;
        }
    }
    pdf.finish();
    return true;
}

// The pages a printer set up by its dialog asks for, and the copies to make by hand.
struct PrintRange {
    int from = 1;
    int to = 0;
    int copies = 1;
};

// `pageCount` 0: not known yet (pages still to be made); `to` is then 0 for "up to the last".
static PrintRange setUpPrinter(QPrinter &printer, const QString &documentName, const QSizeF &pageSize,
                               int pageCount)
{
    printer.setDocName(documentName);
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(pageSize));
    PrintRange r;
    r.to = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        r.from = std::max(1, printer.fromPage());
        if (printer.toPage() > 0)
            r.to = pageCount > 0 ? std::min(pageCount, printer.toPage()) : printer.toPage();
    }
    // A PDF file holds every copy itself; a printer may make them.
    const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
    r.copies = !pdf && printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    return r;
}

// Printing to a file goes through the engine's own PDF writer: Qt's PDF engine is several
// times slower and keeps no font subset map we control. Real printers keep Qt's print engine.
static bool printsToPdf(const QPrinter &printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat;
}

static PdfOptions pdfOptions(const PrintRange &range)
{
    PdfOptions options;
    options.fromPage = range.from;
    options.toPage = range.to;
    options.copies = range.copies;
    return options;
}

bool printDocument(const ReportDocument &document, QPrinter &printer)
{
    const PrintRange range = setUpPrinter(printer, document.documentName(), document.pageSize(),
                                          document.pageCount());
    if (printsToPdf(printer))
        return writePdf(document, printer.outputFileName(), pdfOptions(range));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PagePainter pages(painter, document, printer.resolution() / 25.4);
    bool first = true;
    for (int copy = 0; copy < range.copies; ++copy) {
        for (int p = range.from; p <= range.to; ++p) {
            if (!first && !printer.newPage())
                return false;
            first = false;
            pages.paint(document.page(p - 1));
        }
    }
    return painter.end();
}

// Shows the print dialog (or its hook) for a report of `pageCount` pages (0: not known yet, any
// range may be asked for); false when cancelled.
static bool choosePrinter(QPrinter &printer, const QString &documentName, const QSizeF &pageSize,
                          int pageCount, QWidget *parent)
{
    printer.setDocName(documentName);
    printer.setPageLayout(layoutFor(pageSize));
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(defaultPrintFileName());
    }
    if (printDialogHook())
        return printDialogHook()(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, pageCount > 0 ? pageCount : std::numeric_limits<int>::max());
    return dialog.exec() == QDialog::Accepted;
}

// Prints pages already generated on the printer chosen in the print dialog: a PDF file
// through writePdf, a printer through Qt's print engine. A long job shows the pages done so far
// and a "Cancelar" button, which stops it (and aborts the print job; a PDF file is not left).
// False when cancelled; throws vorne::Exception when printing fails.
static bool printChosen(const ReportDocument &doc, QPrinter &printer, const QString &title, QWidget *parent)
{
    const PrintRange range = setUpPrinter(printer, doc.documentName(), doc.pageSize(), doc.pageCount());
    const int total = std::max(0, range.to - range.from + 1) * range.copies;
    QProgressDialog progress(QStringLiteral("Imprimindo o relatório..."), QStringLiteral("Cancelar"), 0,
                             std::max(1, total), parent);
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(printProgressDelay());
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Telling the dialog costs an event-loop pass once it shows: the first and last pages, and
    // a few times a second in between, keep it current and "Cancelar" prompt.
    QElapsedTimer told;
    const auto pageDone = [&progress, &told](int done, int total) {
        if (done == 1 || done == total || told.elapsed() >= kProgressEveryMs) {
            told.start();
            progress.setLabelText(QStringLiteral("Imprimindo página %1 de %2").arg(done).arg(total));
            progress.setValue(done);
        }
        return !progress.wasCanceled();
    };

    if (printsToPdf(printer)) {
        PdfOptions options = pdfOptions(range);
        options.progress = pageDone;
        return writePdf(doc, printer.outputFileName(), options);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Não foi possível imprimir o relatório"));
    PagePainter pages(painter, doc, printer.resolution() / 25.4);
    int done = 0;
    for (int copy = 0; copy < range.copies; ++copy) {
        for (int p = range.from; p <= range.to; ++p) {
            if (done > 0 && !printer.newPage())
                throw Exception(QStringLiteral("Não foi possível imprimir o relatório"));
            pages.paint(doc.page(p - 1));
            if (!pageDone(++done, total)) {
                // Nothing more reaches the printer; what it has is dropped.
                printer.abort();
                painter.end();
                return false;
            }
        }
    }
    if (!painter.end())
        throw Exception(QStringLiteral("Não foi possível imprimir o relatório"));
    return true;
}

// The print operation of a report. The print dialog comes first, as the page count is not
// needed to choose a printer. A PDF file of one copy is written while the pages are made (see
// streamPdf). Anything else makes the pages into a page file in one pass (the "M" of "Página N
// de M" needs their count before a printer gets the first page; copies are printed again from
// the same pages), then reads back and prints the pages asked for. Memory holds a few pages
// whatever the report's size. A long job shows its progress with a "Cancelar" button.
static bool printStreamed(Report &report, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!choosePrinter(printer, report.documentName(), report.pageSize(), 0, parent))
        return false;
    if (printsToPdf(printer)) {
        const PrintRange range = setUpPrinter(printer, report.documentName(), report.pageSize(), 0);
        if (range.copies == 1) {
            GenerationProgress writing(report.title(), parent, QStringLiteral("Imprimindo página %1..."));
            return streamPdf(report, printer.outputFileName(), range.from, range.to,
                             [&writing](int page) { return writing.pagesMade(page); });
        }
    }
    std::shared_ptr<ReportDocument> doc;
    {
        ReportGenerator generator(report);
        generator.start(true);
        doc = generator.document();
        doc->usePageFile();
        GenerationProgress making(report.title(), parent);
        while (generator.generatePage()) {
            if (!making.pagesMade(generator.pagesMade()))
                return false;
        }
    }
    return printChosen(*doc, printer, report.title(), parent);
}

GenerationProgress::GenerationProgress(const QString &title, QWidget *parent, const QString &label)
    : m_dialog(std::make_unique<QProgressDialog>(QStringLiteral("Gerando o relatório..."), QStringLiteral("Cancelar"), 0, 0,
                                                 parent)),
      m_label(label)
{
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(printProgressDelay());
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_clock.start();
}

GenerationProgress::~GenerationProgress() = default;

bool GenerationProgress::pagesMade(int pages)
{
    // A dialog without a known end never shows by itself while its value stays at the start:
    // it is shown here once the delay has passed. Telling it costs an event-loop pass: every
    // few pages is enough.
    if (pages % 16 != 1)
        return !m_dialog->wasCanceled();
    if (!m_dialog->isVisible() && m_clock.elapsed() >= printProgressDelay())
        m_dialog->show();
    if (m_dialog->isVisible()) {
        m_dialog->setLabelText(m_label.arg(pages));
        QCoreApplication::processEvents();
    }
    return !m_dialog->wasCanceled();
}

bool printReport(Report &report, QWidget *parent)
{
    return printStreamed(report, parent);
}

void setPrintDialogHook(std::function<bool(QPrinter &)> hook)
{
    printDialogHook() = std::move(hook);
}

void setPrintProgressDelay(int ms)
{
    printProgressDelay() = std::max(0, ms);
}

static bool writableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return !folder.isEmpty() && info.isDir() && info.isWritable();
}

QString documentsFolder()
{
    // Desktops create the documents folder on first use; a new account may not have it yet.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && (writableFolder(documents) || (QDir().mkpath(documents) && writableFolder(documents))))
        return documents;
    if (writableFolder(QDir::homePath()))
        return QDir::homePath();
    return QDir::tempPath();
}

QString defaultPrintFileName()
{
    return QDir(documentsFolder()).filePath(QStringLiteral("Report.pdf"));
}

bool printWithDialog(const ReportDocument &document, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!choosePrinter(printer, document.documentName(), document.pageSize(), document.pageCount(), parent))
        return false;
    return printChosen(document, printer, document.documentName(), parent);
}

} // namespace vorne::report

#pragma once
// Painters and output devices: the same display list drawn on the screen, into a PDF file or
// on a printer.

#include <QString>

#include <QElapsedTimer>
#include <QFont>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/report_engine/document.h"
#include "platform/report_engine/report.h"

class QPainter;
class QPrinter;
class QProgressDialog;
class QTextLayout;
class QWidget;

namespace vorne::report {

// Draws pages with one painter on one device. Texts come already cut to their boxes (the
// generator keeps the characters that fit, so every device shows the same ones); a number
// wider than its box is narrowed to fit it instead. Texts are shaped once per font and text and
// drawn again from the shaped line wherever they repeat, so a painter that draws many pages
// (a print job, a PDF file) should be kept for all of them.
class VORNE_REPORT_EXPORT PagePainter {
public:
    PagePainter(QPainter &painter, const ReportDocument &document, double unitsPerMm);
    ~PagePainter();
    PagePainter(const PagePainter &) = delete;
    PagePainter &operator=(const PagePainter &) = delete;

    // Draws `page` with its top-left corner at `origin` (device units).
    void paint(const Page &page, const QPointF &origin = {});

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept { return qHash(s); }
    };
    struct FontState {
        QFont font;        // the document's font at this scale
        QFont deviceFont;  // ...as the painter resolves it for its device
        bool hasDeviceFont = false;
        std::unordered_map<QString, std::unique_ptr<QTextLayout>, TextHash, std::equal_to<>> lines;
    };
    // Bounds the shaped lines kept per font; a report's repeated texts stay well below it.
    static constexpr size_t kMaxCachedLines = 4096;

    FontState &fontState(int id);
    void drawText(const DrawCommand &command, const QRectF &box, QStringView text);

    QPainter &m_painter;
    const ReportDocument &m_document;
    double m_scale;
    std::vector<std::unique_ptr<FontState>> m_fonts;
    int m_currentFont = -1;
};

// Draws page `index` with `painter` in the painter's device coordinates, `unitsPerMm` device
// units for each millimetre, the page's top-left corner at `origin` (device units). Fonts are
// scaled to the device's logical resolution, so any zoom draws the same layout.
VORNE_REPORT_EXPORT void paintPage(QPainter &painter, const ReportDocument &document, int index,
                                   double unitsPerMm, const QPointF &origin = {});
// The same for a page that is not (or no longer) held by the document, e.g. a streamed one.
VORNE_REPORT_EXPORT void paintPage(QPainter &painter, const ReportDocument &document,
                                   const Page &page, double unitsPerMm, const QPointF &origin = {});

// Writes the report to a PDF file page by page: each page is written and dropped as soon as it
// is made, so memory does not grow with the pages already written. The pages are made once:
// texts that show the page count are written at the end, when it is known. Throws
// vorne::Exception when the file cannot be written.
// `pageWritten`, when given, is called after each page with its number.
VORNE_REPORT_EXPORT void writePdf(Report &report, const QString &fileName,
                                  const std::function<void(int page)> &pageWritten = {});
// What writePdf writes of pages already generated, and whom it tells.
struct PdfOptions {
    int fromPage = 1;  // first page written (1-based)
    int toPage = 0;    // last page written; 0, or past the end, for the last page
    int copies = 1;    // the pages from..to are written this many times, one copy after another
    // Called after each page written with the pages written so far and the pages to write;
    // returning false stops: no file is left and writePdf returns false.
    std::function<bool(int done, int total)> progress;
};

// Writes pages already generated to a PDF file through the engine's own writer. Every PDF
// file made from a document goes through here: a printer set to print to a file, the
// no-printer "Report.pdf", the e-mail attachment, an archive saved as PDF. Returns false when
// `options.progress` stopped it; throws vorne::Exception when the file cannot be written or a
// page cannot be read back. Either way no partial file is left.
VORNE_REPORT_EXPORT bool writePdf(const ReportDocument &document, const QString &fileName,
                                  const PdfOptions &options = {});

// Prints pages already generated on a printer that has been set up (honours its page range
// and copies). A printer set to print to a PDF file writes that file through writePdf.
// False when the printer fails; throws vorne::Exception when the PDF file cannot be written.
VORNE_REPORT_EXPORT bool printDocument(const ReportDocument &document, QPrinter &printer);

// The print operation: shows the print dialog (printer, pages, copies) and prints (a PDF
// file chosen there through writePdf). When no printer is installed the dialog offers the PDF
// file defaultPrintFileName(). A job that runs longer than the progress delay shows the pages
// printed so far and a "Cancelar" button. False when the user cancels (in the dialog or while
// printing); throws vorne::Exception when printing fails.
VORNE_REPORT_EXPORT bool printWithDialog(const ReportDocument &document, QWidget *parent = nullptr);

// The print operation of a report: shows the print dialog as printWithDialog does (any page
// range may be asked for, the count being unknown yet), then makes the pages. A PDF file of one
// copy is written as they are made; otherwise they go to a page file (memory holds a few) and
// are printed read back. A job that runs longer than the progress delay shows the pages made
// and printed so far and a "Cancelar" button, which stops it (and aborts the print job; no
// PDF file is left). False when the user cancels (in the print dialog or while printing);
// throws vorne::Exception when printing fails.
VORNE_REPORT_EXPORT bool printReport(Report &report, QWidget *parent = nullptr);

// Replaces the print dialog of printWithDialog (for tests and unattended printing): the hook
// gets the printer as the dialog would show it and may change it (a printer name, an output
// file); true prints, false cancels. An empty function restores the dialog.
VORNE_REPORT_EXPORT void setPrintDialogHook(std::function<bool(QPrinter &)> hook);
// How long printReport and printWithDialog run before their progress window shows (default
// 800 ms).
VORNE_REPORT_EXPORT void setPrintProgressDelay(int ms);

// The window "Gerando página N..." with "Cancelar" for pages made before a print, an archive or
// a message can go out (`label` says otherwise, its %1 the page). It shows only once the work
// has run longer than the progress delay (setPrintProgressDelay), as the print progress does.
class VORNE_REPORT_EXPORT GenerationProgress {
public:
    GenerationProgress(const QString &title, QWidget *parent,
                       const QString &label = QStringLiteral("Gerando página %1..."));
    ~GenerationProgress();
    GenerationProgress(const GenerationProgress &) = delete;
    GenerationProgress &operator=(const GenerationProgress &) = delete;
    // Tells the pages made so far; false once "Cancelar" was pressed.
    bool pagesMade(int pages);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    QString m_label;
    QElapsedTimer m_clock;
};

// The folder where output files go by default: the user's documents folder, created when it
// is missing (as desktops do); the home folder when that cannot be created or written, and the
// temporary folder as a last resort. Always a folder that exists and can be written.
VORNE_REPORT_EXPORT QString documentsFolder();

// "<documents folder>/Report.pdf": where printing to a file goes by default.
VORNE_REPORT_EXPORT QString defaultPrintFileName();

} // namespace vorne::report

#include "output.h"

#include "generator.h"

#include "platform/core/exception.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

namespace vorne::report {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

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

} // namespace

void paintPage(QPainter &painter, const ReportDocument &document, const Page &page,
               double unitsPerMm, const QPointF &origin)
{
    const double s = unitsPerMm;
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // The document's fonts at this scale: point size chosen so that the device draws the
    // font's real size times the zoom.
    std::vector<QFont> fonts;
    fonts.reserve(size_t(document.fontCount()));
    for (int i = 0; i < document.fontCount(); ++i) {
        QFont f = document.font(i);
        f.setPointSizeF(f.pointSizeF() * s * 25.4 / dpi);
        fonts.push_back(f);
    }
    auto toDevice = [&](const QRectF &mm) {
        return QRectF(origin.x() + mm.x() * s, origin.y() + mm.y() * s, mm.width() * s,
                      mm.height() * s);
    };

    int currentFont = -1;
    QRgb currentColor = 0;
    bool penIsText = false;
    for (const DrawCommand &c : page.commands) {
        switch (c.type) {
        case DrawCommand::Text: {
            if (c.font != currentFont) {
                painter.setFont(fonts.at(c.font));
                currentFont = c.font;
            }
            if (!penIsText || c.color != currentColor) {
                painter.setPen(QColor::fromRgba(c.color));
                currentColor = c.color;
                penIsText = true;
            }
            const QString text = c.textKind == DrawCommand::Plain
                                     ? page.strings[size_t(c.index)]
                                     : document.textOf(page, c);
            painter.drawText(toDevice(c.rect), int(c.flags) | Qt::TextDontClip | Qt::TextSingleLine,
                             text);
            break;
        }
        case DrawCommand::Line: {
            QPen pen(QColor::fromRgba(c.color), std::max(0.0, c.weight * kMmPerPoint * s));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            penIsText = false;
            const QPointF a = origin + c.rect.topLeft() * s;
            const QPointF b = origin + c.rect.bottomRight() * s;
            painter.drawLine(a, b);
            break;
        }
        case DrawCommand::Image:
            painter.drawImage(toDevice(c.rect), page.pictures[size_t(c.index)]);
            break;
        }
    }
}

void paintPage(QPainter &painter, const ReportDocument &document, int index, double unitsPerMm,
               const QPointF &origin)
{
    paintPage(painter, document, document.page(index), unitsPerMm, origin);
}

static void setUpPdf(QPdfWriter &writer, const QSizeF &pageSize, const QString &title)
{
    writer.setResolution(1200);
    writer.setPageLayout(layoutFor(pageSize));
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Vorne"));
}

[[noreturn]] static void cannotWrite(const QString &fileName)
{
    throw Exception(QStringLiteral("Não foi possível gravar o arquivo \"%1\"")
                        .arg(QDir::toNativeSeparators(fileName)));
}

void writePdf(Report &report, const QString &fileName,
              const std::function<void(int page)> &pageWritten)
{
    bool beforePrintRan = false;
    int knownPages = 0;
    if (usesPageCount(report)) {
        ReportGenerator counter(report);
        counter.setCountOnly(true);
        counter.start(true);
        beforePrintRan = true;
        while (counter.generatePage()) {
        }
        knownPages = counter.pagesMade();
    }
    ReportGenerator generator(report);
    generator.setKeepPages(false);
    generator.start(!beforePrintRan);
    const std::shared_ptr<ReportDocument> doc = generator.document();
    doc->setKnownPageCount(knownPages);

    QPdfWriter writer(fileName);
    setUpPdf(writer, doc->pageSize(), doc->documentName());
    QPainter painter;
    if (!painter.begin(&writer))
        cannotWrite(fileName);
    const double s = writer.resolution() / 25.4;
    bool first = true;
    while (generator.generatePage()) {
        const std::unique_ptr<Page> page = generator.takeLastPage();
        if (!first)
            writer.newPage();
        first = false;
        paintPage(painter, *doc, *page, s);
        if (pageWritten)
            pageWritten(generator.pagesMade());
    }
    if (!painter.end())
        cannotWrite(fileName);
}

void writePdf(const ReportDocument &document, const QString &fileName)
{
    QPdfWriter writer(fileName);
    setUpPdf(writer, document.pageSize(), document.documentName());
    QPainter painter;
    if (!painter.begin(&writer))
        cannotWrite(fileName);
    const double s = writer.resolution() / 25.4;
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            writer.newPage();
        paintPage(painter, document, i, s);
    }
    if (!painter.end())
        cannotWrite(fileName);
}

bool printDocument(const ReportDocument &document, QPrinter &printer)
{
    printer.setDocName(document.documentName());
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(document.pageSize()));
    int from = 1;
    int to = document.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double s = printer.resolution() / 25.4;
    bool first = true;
    for (int copy = 0; copy < copies; ++copy) {
        for (int p = from; p <= to; ++p) {
            if (!first && !printer.newPage())
                return false;
            first = false;
            paintPage(painter, document, p - 1, s);
        }
    }
    return painter.end();
}

bool printReport(Report &report, QWidget *parent)
{
    const std::shared_ptr<ReportDocument> document = generateReport(report);
    return printWithDialog(*document, parent);
}

void setPrintDialogHook(std::function<bool(QPrinter &)> hook)
{
    printDialogHook() = std::move(hook);
}

QString defaultPrintFileName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(QStringLiteral("Report.pdf"));
}

bool printWithDialog(const ReportDocument &document, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.documentName());
    printer.setPageLayout(layoutFor(document.pageSize()));
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(defaultPrintFileName());
    }
    if (printDialogHook()) {
        if (!printDialogHook()(printer))
            return false;
    } else {
        QPrintDialog dialog(&printer, parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setMinMax(1, std::max(1, document.pageCount()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    if (!printDocument(document, printer))
        throw Exception(QStringLiteral("Não foi possível imprimir o relatório"));
    return true;
}

} // namespace vorne::report

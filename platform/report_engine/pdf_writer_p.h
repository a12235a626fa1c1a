#pragma once
// A PDF file written straight from display lists, page by page: each page's drawing goes to
// the file as soon as it is given, and what the pages share (fonts, pictures) is written once.
// Texts are shaped and placed as the painter does (text_line_p.h) at the resolution Qt's own
// PDF output used, so both give the same pages; fonts are embedded as subsets of the glyphs
// used, with the map from glyphs back to text that copying and searching need.

#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>

namespace vorne::report {

class ReportDocument;
struct Page;

namespace detail {

class PdfWriter {
public:
    // `pagePoints`: the size of every page, in points.
    PdfWriter(const QString &fileName, const ReportDocument &document, const QSizeF &pagePoints);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // False when the file cannot be created.
    bool open();
    // Texts that show the page count are drawn from forms written at the end, when the
    // document knows its page count (pages written as they are made).
    void deferPageCount();
    // The document's next font (ids in the document's order). A writer on another thread than
    // the one making the document is given its fonts so; otherwise it reads the document's table.
    void addFont(const QFont &font);
    // Appends `page`; its texts are resolved through the document (page numbers).
    void writePage(const Page &page);
    // Writes the shared objects and closes the file; false when anything could not be written.
    // Deferred page counts are resolved through the document, whose count must be right by then.
    bool finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace detail
} // namespace vorne::report

#pragma once
// Generated pages: compact display lists of drawing commands in millimetres from the page's
// top-left corner. Painters turn them into pixels, PDF pages or printed pages; tests read
// them through texts(), lines() and images().
//
// A document may keep its pages in a page file instead of memory (usePageFile): each page is
// encoded into a temporary report archive as it is added and read back when asked for, and
// memory holds the places of the pages and a few recently read ones, whatever the count.
//
// Page numbers and page counts are kept as placeholders in the list and resolved when read
// or drawn, so "Página N de M" is right on every page once generation has ended (while it
// runs, the count is the number of pages made so far).

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

#include "platform/report_engine/report_engine_export.h"

namespace vorne::report {

struct DrawCommand {
    enum Type : quint8 { Text, Line, Image };
    // What a text command shows: its own text, or a value known only at the end.
    enum TextKind : quint8 { Plain, PageNumber, PageCount, PageNofM };

    // Text flag beside the alignment: a number, which is never cut to its box (a cut number
    // reads as another number) but condensed to fit it.
    static constexpr quint16 Condense = 0x8000;

    Type type = Text;
    TextKind textKind = Plain;
    quint16 flags = 0;   // text: Qt alignment flags, and Condense
    quint16 font = 0;    // text: index into the document's font table
    QRgb color = 0xff000000;
    float weight = 0;    // line: width in points
    QRectF rect;         // text: box; image: where the picture goes; line: topLeft() to bottomRight()
    int index = -1;      // text: where its text starts in Page::text; image: into Page::pictures
    int length = 0;      // text: the length of its text
    int pageNumber = 0;  // text kinds other than Plain: the page the text stands on
};

// A report holds thousands of pages while it is previewed: the texts of a page share one
// buffer instead of being a string each.
struct Page {
    std::vector<DrawCommand> commands;
    QString text;  // the texts of the plain text commands, one after another
    std::vector<QImage> pictures;

    QStringView textOf(const DrawCommand &command) const
    {
        return command.index >= 0 ? QStringView(text).mid(command.index, command.length) : QStringView();
    }
    void setText(DrawCommand &command, QStringView s)
    {
        command.index = int(text.size());
        command.length = int(s.size());
        text.append(s);
    }
};

// A text command with everything resolved.
struct PageText {
    QRectF rect;
    QFont font;
    QColor color;
    Qt::Alignment alignment;
    QString text;
};

struct PageLine {
    QLineF line;
    double weight = 0;  // points
    QColor color;
};

struct PageImage {
    QRectF rect;
    QImage picture;
};

class PageFile;

class VORNE_REPORT_EXPORT ReportDocument {
public:
    ReportDocument(const QSizeF &pageSizeMm, const QString &documentName);
    ~ReportDocument();
    ReportDocument(const ReportDocument &) = delete;
    ReportDocument &operator=(const ReportDocument &) = delete;

    // Pages added from now on go to a temporary page file in `folder` (the system's temporary
    // folder when empty), removed with the document. Call before the first page. Throws
    // vorne::Exception when the file cannot be made.
    void usePageFile(const QString &folder = {});
    bool hasPageFile() const { return m_file != nullptr; }

    QSizeF pageSize() const { return m_pageSize; }
    const QString &documentName() const { return m_documentName; }

    int pageCount() const;
    bool isFinished() const { return m_finished; }
    // Page `index` (0-based). With a page file the page is read back (and checked: a damaged
    // file throws vorne::Exception) into a small cache; the reference stays good until a few
    // other pages have been read.
    const Page &page(int index) const;

    // Resolved contents of page `index` (0-based), in drawing order.
    std::vector<PageText> texts(int index) const;
    std::vector<PageLine> lines(int index) const;
    std::vector<PageImage> images(int index) const;
    // The text a command shows, with page numbers resolved.
    QString textOf(const Page &page, const DrawCommand &command) const;

    const QFont &font(int id) const { return m_fonts.at(size_t(id)); }
    int fontCount() const { return int(m_fonts.size()); }

    // Building (used by the generator).
    int fontId(const QFont &font);
    void addPage(std::unique_ptr<Page> page);
    void setFinished(bool finished) { m_finished = finished; }
    // The page count to show for "M" when it is known before the pages exist (streamed output).
    void setKnownPageCount(int count) { m_knownPageCount = count; }
    int pageCountForText() const { return m_knownPageCount > 0 ? m_knownPageCount : pageCount(); }

private:
    QSizeF m_pageSize;
    QString m_documentName;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<QFont> m_fonts;
    std::unique_ptr<PageFile> m_file;
    bool m_finished = false;
    int m_knownPageCount = 0;
};

} // namespace vorne::report

#pragma once
// Searching the texts of generated pages as a Brazilian user expects: without regard to case
// or accents, so that "acucar" finds "Açúcar" and "SAO JOSE" finds "São José".
//
// A match is one occurrence of the searched text inside one text command of a page; its box
// is that command's box (in millimetres, as the page's drawing commands), which a viewer
// highlights. Matches come in reading order: page by page, then in drawing order.

#include <QDeadlineTimer>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

#include "platform/report_engine/report_engine_export.h"

namespace vorne::report {

class ReportDocument;

// The text folded for comparison: compatibility-decomposed, combining marks dropped, case
// folded ("Ação" and "ACAO" both give "acao").
VORNE_REPORT_EXPORT QString searchKey(QStringView text);

struct SearchMatch {
    int page = 0;   // 0-based
    QRectF rect;    // the box of the text that holds the match, in mm
};

// The texts of one page with their boxes, as a source of pages gives them.
struct SearchableText {
    QRectF rect;
    QString text;
};

// A search that reads pages a few at a time, so that a viewer shows the first match at once and
// counts the rest while the user looks at it. Pages are read from `startPage` to the last, then
// from the first up to `startPage`: the first match found is the first at or after the start.
class VORNE_REPORT_EXPORT PageSearch {
public:
    using TextsOf = std::function<std::vector<SearchableText>(int page)>;
    PageSearch(const QString &query, int pageCount, int startPage, TextsOf textsOf);

    // Reads pages until every page is read, the deadline passes (at least one page is read)
    // or, with stopAtMatch, a page held a match.
    void scan(QDeadlineTimer deadline, bool stopAtMatch = false);
    void scanAll() { scan(QDeadlineTimer::Forever); }
    bool done() const { return m_scanned >= m_pageCount; }

    // The matches found so far, in reading order. Matches on pages before the start page are
    // found last, so they may still be added in front of those already found.
    int count() const { return int(m_before.size() + m_after.size()); }
    const SearchMatch &at(int i) const;
    int countBeforeStart() const { return int(m_before.size()); }
    std::vector<SearchMatch> matches() const;

private:
    QString m_needle;
    int m_pageCount;
    int m_start;
    int m_scanned = 0;
    TextsOf m_textsOf;
    std::vector<SearchMatch> m_before; // pages before the start page
    std::vector<SearchMatch> m_after;  // the start page and after
};

// Every match of `query` in pages 0..pageCount-1, their texts read through `textsOf`. A query
// that folds to nothing (empty, blanks, accents alone) matches nothing.
VORNE_REPORT_EXPORT std::vector<SearchMatch>
findInPages(const QString &query, int pageCount,
            const std::function<std::vector<SearchableText>(int page)> &textsOf);

// The texts of a document's pages (page numbers resolved), for a PageSearch; the search
// keeps the document alive.
VORNE_REPORT_EXPORT PageSearch::TextsOf textsOfDocument(std::shared_ptr<const ReportDocument> document);

// The same over the pages of a document (page numbers resolved).
VORNE_REPORT_EXPORT std::vector<SearchMatch> findInDocument(const QString &query,
                                                            const ReportDocument &document);

} // namespace vorne::report

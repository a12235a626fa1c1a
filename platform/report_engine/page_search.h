#pragma once
// Searching the texts of generated pages as a Brazilian user expects: without regard to case
// or accents, so that "acucar" finds "Açúcar" and "SAO JOSE" finds "São José".
//
// A match is one occurrence of the searched text inside one text command of a page; its box
// is that command's box (in millimetres, as the page's drawing commands), which a viewer
// highlights. Matches come in reading order: page by page, then in drawing order.

#include <QRectF>
#include <QString>
#include <QStringView>

#include <functional>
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

// Every match of `query` in pages 0..pageCount-1, their texts read through `textsOf`. A query
// that folds to nothing (empty, blanks, accents alone) matches nothing.
VORNE_REPORT_EXPORT std::vector<SearchMatch>
findInPages(const QString &query, int pageCount,
            const std::function<std::vector<SearchableText>(int page)> &textsOf);

// The same over the pages of a document (page numbers resolved).
VORNE_REPORT_EXPORT std::vector<SearchMatch> findInDocument(const QString &query,
                                                            const ReportDocument &document);

} // namespace vorne::report

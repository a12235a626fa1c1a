/*
 * Finds a query in page texts without regard to case or accents. Query and texts are folded by the
 * same function, then compared as plain substrings. The scan goes page by page from a chosen page,
 * wraps round to the pages before it, and can be left and resumed between pages. Two lists keep
 * the matches of the two stretches apart, so reading them one after the other gives page order.
 */
#include "platform/report_engine/page_search.h"

#include "platform/report_engine/document.h"

namespace vorne::report {

QString searchKey(QStringView text)
{
    // Most printed text is plain ASCII, which has nothing to decompose: folding its case is
    // enough, and it spares the costly normalisation on most of a long report's texts.
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toString().toLower();
    // Splits "ã" into "a" and a combining tilde, which the loop below drops, so "São" and "SAO"
    // both give "sao".
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
            continue;
        key.append(c);
    }
    return key.toCaseFolded();
}

PageSearch::PageSearch(const QString &query, int pageCount, int startPage, TextsOf textsOf)
    : m_needle(searchKey(query.trimmed())), m_pageCount(pageCount),
      m_start(pageCount > 0 ? qBound(0, startPage, pageCount - 1) : 0), m_textsOf(std::move(textsOf))
{
    // A query that folds to nothing (empty, blanks, accents alone) matches nothing.
    if (m_needle.isEmpty())
        m_scanned = m_pageCount;
}

void PageSearch::scan(QDeadlineTimer deadline, bool stopAtMatch)
{
    while (!done()) {
        // With 5 pages and start 3 the order is 3, 4, 0, 1, 2; pages 3 and 4 fill m_after, the
        // others m_before.
        const int page = (m_start + m_scanned) % m_pageCount;
        std::vector<SearchMatch> &into = page >= m_start ? m_after : m_before;
        const size_t found = into.size();
        for (const SearchableText &t : m_textsOf(page)) {
            const QString hay = searchKey(t.text);
            // Resumes past the whole match, so "aa" is found twice in "aaaa"; both entries carry
            // the rectangle of the whole text.
            for (qsizetype at = hay.indexOf(m_needle); at >= 0; at = hay.indexOf(m_needle, at + m_needle.size()))
                into.push_back({page, t.rect});
        }
        ++m_scanned;
        // Tested only after a whole page is counted: even an expired deadline advances one page,
        // and the next call continues with the following one.
        if ((stopAtMatch && into.size() > found) || deadline.hasExpired())
            return;
    }
}

const SearchMatch &PageSearch::at(int i) const
{
    // With 2 matches in m_before, index 3 is m_after[1]. Indexes of m_after matches shift while
    // the wrapped part of the scan still adds to m_before.
    return size_t(i) < m_before.size() ? m_before[size_t(i)] : m_after[size_t(i) - m_before.size()];
}

std::vector<SearchMatch> PageSearch::matches() const
{
    std::vector<SearchMatch> all(m_before);
    all.insert(all.end(), m_after.begin(), m_after.end());
    return all;
}

std::vector<SearchMatch> findInPages(const QString &query, int pageCount,
                                     const std::function<std::vector<SearchableText>(int)> &textsOf)
{
    PageSearch search(query, pageCount, 0, textsOf);
    search.scanAll();
    return search.matches();
}

PageSearch::TextsOf textsOfDocument(std::shared_ptr<const ReportDocument> document)
{
    // The closure shares ownership, so the document lives as long as the search holding it.
    return [document = std::move(document)](int page) {
        std::vector<SearchableText> out;
        for (PageText &t : document->texts(page))
            out.push_back({t.rect, std::move(t.text)});
        return out;
    };
}

// The empty deleter leaves ownership with the caller.
std::vector<SearchMatch> findInDocument(const QString &query, const ReportDocument &document)
{
    // The caller keeps the document alive for the call.
    return findInPages(query, document.pageCount(),
                       textsOfDocument(std::shared_ptr<const ReportDocument>(&document, [](const ReportDocument *) {})));
}

} // namespace vorne::report

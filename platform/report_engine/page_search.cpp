#include "platform/report_engine/page_search.h"

#include "platform/report_engine/document.h"

namespace vorne::report {

QString searchKey(QStringView text)
{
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

std::vector<SearchMatch> findInPages(const QString &query, int pageCount,
                                     const std::function<std::vector<SearchableText>(int)> &textsOf)
{
    std::vector<SearchMatch> matches;
    const QString needle = searchKey(query.trimmed());
    if (needle.isEmpty())
        return matches;
    for (int page = 0; page < pageCount; ++page) {
        for (const SearchableText &t : textsOf(page)) {
            const QString hay = searchKey(t.text);
            for (qsizetype at = hay.indexOf(needle); at >= 0; at = hay.indexOf(needle, at + needle.size()))
                matches.push_back({page, t.rect});
        }
    }
    return matches;
}

std::vector<SearchMatch> findInDocument(const QString &query, const ReportDocument &document)
{
    return findInPages(query, document.pageCount(), [&](int page) {
        std::vector<SearchableText> out;
        for (PageText &t : document.texts(page))
            out.push_back({t.rect, std::move(t.text)});
        return out;
    });
}

} // namespace vorne::report

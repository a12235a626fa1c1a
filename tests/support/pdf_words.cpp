/*
 * Runs pdftotext on a PDF, turns its bounding-box output into words in document order, and reports
 * words of one page whose boxes overlap. The comparison relies on each page's words being adjacent
 * in the vector, as the parser leaves them.
 */
#include "pdf_words.h"

#include <QProcess>
#include <QRegularExpression>

namespace fixture {

std::vector<PdfWord> pdfWords(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // One pattern matches both page tags and words, so a word belongs to the page tag last seen.
    static const QRegularExpression tag(
        QStringLiteral(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString text = m.captured(5);
        // The ampersand goes last: "&amp;lt;" must become "&lt;", not "<".
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.push_back({page, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                      QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                         text});
    }
    return words;
}

QStringList overlappingWords(const std::vector<PdfWord> &words, double tolerance)
{
    QStringList found;
    for (size_t i = 0; i < words.size(); ++i) {
        // Shrinking one box is enough: with tolerance 0.1, a right edge at 20 becomes 19.9, so a
        // neighbour starting at 19.95 is not reported.
        const QRectF a = words[i].box.adjusted(tolerance, tolerance, -tolerance, -tolerance);
        for (size_t j = i + 1; j < words.size() && words[j].page == words[i].page; ++j) {
            if (a.intersects(words[j].box))
                found.append(QStringLiteral("page %1: '%2' over '%3'")
                                    .arg(words[i].page)
                                    .arg(words[i].text, words[j].text));
        }
    }
    return found;
}

} // namespace fixture

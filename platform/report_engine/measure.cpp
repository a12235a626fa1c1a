/*
 * Measures, wraps and cuts text for layout, taking and giving millimetres but comparing in the
 * units of a 1200 dpi image. Each call reaches its font metrics by font id, built on first use and
 * then kept, so an id must mean the same font for the Measurer's whole life: a different font
 * passed later under a known id is ignored. visiblePart tries a cheap sum of character widths,
 * then its cache, then cutToWidth. The caches change without a lock, so two threads must not share
 * one Measurer.
 */
#include "measure_p.h"

#include <QStringList>
#include <algorithm>

namespace vorne::report {

namespace {
constexpr double kDpi = 1200.0;
constexpr double kMmPerUnit = 25.4 / kDpi;

// How many characters of `text`, from its start, fit in `limit` device units (0 when not even
// the first does); a surrogate pair is never split.
int headThatFits(const QFontMetricsF &fm, const QString &text, double limit)
{
    // The first `lo` characters are known to fit. `mid` rounds up so that `lo = mid` gains ground:
    // with lo 3 and hi 4, rounding down would give 3 forever.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= limit)
            lo = mid;
        else
            hi = mid - 1;
    }
    while (lo > 0 && lo < text.size() && text.at(lo).isLowSurrogate())
        --lo;
    return lo;
}
} // namespace

Measurer::Measurer() : m_device(1, 1, QImage::Format_ARGB32)
{
    // QImage keeps its resolution as whole dots per metre: 1200 / 0.0254 is 47244.09, stored as
    // 47244.
    const int dpm = int(kDpi / 0.0254 + 0.5);
    m_device.setDotsPerMeterX(dpm);
    m_device.setDotsPerMeterY(dpm);
}

QFontMetricsF &Measurer::metrics(const QFont &font, int fontId)
{
    if (size_t(fontId) >= m_metrics.size())
        m_metrics.resize(size_t(fontId) + 1);
    // Slots hold pointers, so a reference handed out earlier stays valid when a higher id makes
    // the vector grow.
    auto &slot = m_metrics[size_t(fontId)];
    if (!slot)
        slot = std::make_unique<QFontMetricsF>(font, &m_device);
    return *slot;
}

double Measurer::width(const QFont &font, int fontId, const QString &text)
{
    const QPair<int, QString> key(fontId, text);
    auto it = m_widths.constFind(key);
    if (it != m_widths.constEnd())
        return *it;
    const double w = metrics(font, fontId).horizontalAdvance(text) * kMmPerUnit;
    if (m_widths.size() > 20000)  // bounded: detail values rarely repeat
        m_widths.clear();
    m_widths.insert(key, w);
    return w;
}

double Measurer::lineHeight(const QFont &font, int fontId)
{
    return metrics(font, fontId).lineSpacing() * kMmPerUnit;
}

std::vector<QString> Measurer::wrap(const QFont &font, int fontId, const QString &text,
                                    double widthMm)
{
    QFontMetricsF &fm = metrics(font, fontId);
    // The small allowance absorbs rounding in the division, so a text still fits a box exactly as
    // wide as itself.
    const double limit = widthMm / kMmPerUnit + 1e-6;
    std::vector<QString> lines;
    QString normalised = text;
    // The pair goes first; otherwise "\r\n" would become two breaks and add an empty line.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        if (para.isEmpty() || fm.horizontalAdvance(para) <= limit) {
            lines.push_back(para);
            continue;
        }
        const size_t before = lines.size();
        QString line;
        // Doubled spaces give empty words, which joining restores inside a line; at the start of a
        // line they vanish.
        const QStringList words = para.split(QLatin1Char(' '));
        for (int i = 0; i < words.size(); ++i) {
            QString word = words.at(i);
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (fm.horizontalAdvance(candidate) <= limit) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) {
                lines.push_back(line);
                line.clear();
            }
            // A word wider than the box on its own: break it between characters.
            while (!word.isEmpty() && fm.horizontalAdvance(word) > limit) {
                // Taking at least one keeps the loop moving when the box is narrower than a single
                // character.
                const int n = std::max(1, headThatFits(fm, word, limit));
                lines.push_back(word.left(n));
                word = word.mid(n);
            }
            line = word;
        }
        // A paragraph of spaces alone, wider than the box, has added nothing by now and still gets
        // its one empty line.
        if (!line.isEmpty() || lines.size() == before)
            lines.push_back(line);
    }
    return lines;
}

const std::vector<double> &Measurer::latin1Widths(const QFont &font, int fontId)
{
    if (size_t(fontId) >= m_latin1.size())
        m_latin1.resize(size_t(fontId) + 1);
    std::vector<double> &widths = m_latin1[size_t(fontId)];
    if (widths.empty()) {
        QFontMetricsF &fm = metrics(font, fontId);
        widths.resize(256);
        for (int c = 0; c < 256; ++c)
            widths[size_t(c)] = fm.horizontalAdvance(QChar(c));
    }
    return widths;
}

QString Measurer::visiblePart(const QFont &font, int fontId, const QString &text, double widthMm,
                              Qt::Alignment alignment)
{
    const double limit = widthMm / kMmPerUnit + 1e-6;
    // Kerning only ever narrows a Latin text by a little: a text whose characters add up to
    // less than its box fits, which is most of a report's texts.
    const std::vector<double> &latin1 = latin1Widths(font, fontId);
    double bound = 0;
    bool latin = true;
    for (const QChar ch : text) {
        if (ch.unicode() > 0xff) {
            latin = false;
            break;
        }
        bound += latin1[ch.unicode()];
    }
    // The 2% margin covers pairs that kern wider: with a limit of 1000, a sum of 980 passes
    // (999.6), while 985 is measured exactly.
    if (latin && bound * 1.02 <= limit)
        return text;
    const CutKey key{fontId, widthMm, int(alignment), text};
    if (auto it = m_cuts.constFind(key); it != m_cuts.constEnd())
        return *it;
    if (m_cuts.size() > 4096)  // bounded: most overflowing values of a report repeat
        m_cuts.clear();
    const QString cut = cutToWidth(font, fontId, text, limit, alignment);
    m_cuts.insert(key, cut);
    return cut;
}

QString Measurer::cutToWidth(const QFont &font, int fontId, const QString &text, double limit,
                             Qt::Alignment alignment)
{
    QFontMetricsF &fm = metrics(font, fontId);
    if (fm.horizontalAdvance(text) <= limit)
        return text;
    // Cut points never split a surrogate pair.
    auto boundary = [&](int i) { return i <= 0 || i >= text.size() || !text.at(i).isLowSurrogate(); };
    const int n = int(text.size());
    if (alignment & Qt::AlignRight) {
        // The smallest start whose tail fits.
        int lo = 1, hi = n;
        // The whole text is known not to fit, so the search starts at 1; `hi = n`, the empty tail,
        // is the fallback.
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (fm.horizontalAdvance(text.mid(mid)) <= limit)
                hi = mid;
            else
                lo = mid + 1;
        }
        while (lo < n && !boundary(lo))
            ++lo;
        return text.mid(lo);
    }
    if (alignment & Qt::AlignHCenter) {
        int from = 0, to = n;
        bool left = true;
        // Characters go from the left and right in turn, left first: "ABCDEF" with room for three
        // loses A, F, B and leaves "CDE".
        while (from < to && fm.horizontalAdvance(text.mid(from, to - from)) > limit) {
            if (left) {
                do
                    ++from;
                while (from < to && !boundary(from));
            } else {
                do
                    --to;
                while (to > from && !boundary(to));
            }
            left = !left;
        }
        return text.mid(from, to - from);
    }
    return text.left(headThatFits(fm, text, limit));
}

} // namespace vorne::report

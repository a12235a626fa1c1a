#include "measure_p.h"

#include <QStringList>

namespace vorne::report {

namespace {
constexpr double kDpi = 1200.0;
constexpr double kMmPerUnit = 25.4 / kDpi;
} // namespace

Measurer::Measurer() : m_device(1, 1, QImage::Format_ARGB32)
{
    const int dpm = int(kDpi / 0.0254 + 0.5);
    m_device.setDotsPerMeterX(dpm);
    m_device.setDotsPerMeterY(dpm);
}

QFontMetricsF &Measurer::metrics(const QFont &font, int fontId)
{
    if (size_t(fontId) >= m_metrics.size())
        m_metrics.resize(size_t(fontId) + 1);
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
    const double limit = widthMm / kMmPerUnit + 1e-6;
    std::vector<QString> lines;
    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        if (para.isEmpty() || fm.horizontalAdvance(para) <= limit) {
            lines.push_back(para);
            continue;
        }
        const size_t before = lines.size();
        QString line;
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
                int n = 1;
                while (n < word.size() && fm.horizontalAdvance(word.left(n + 1)) <= limit)
                    ++n;
                lines.push_back(word.left(n));
                word = word.mid(n);
            }
            line = word;
        }
        if (!line.isEmpty() || lines.size() == before)
            lines.push_back(line);
    }
    return lines;
}

} // namespace vorne::report

#pragma once
// Text measurement for layout, in millimetres, independent of any screen: fonts are measured
// on a 1200 dpi reference device, where hinting no longer bends the widths. Results are
// cached per font id of one document.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

namespace vorne::report {

class Measurer {
public:
    Measurer();
    double width(const QFont &font, int fontId, const QString &text);
    double lineHeight(const QFont &font, int fontId);
    // Lines of `text` broken at word boundaries to fit `widthMm`; its own line breaks are kept,
    // empty lines too. A word wider than the box is broken between characters.
    std::vector<QString> wrap(const QFont &font, int fontId, const QString &text, double widthMm);
    // The part of a one-line `text` that a box `widthMm` wide shows: the characters that fit
    // whole, the first ones for left alignment, the last ones for right alignment, the middle
    // ones when centred. A text that fits comes back as it is, found without measuring it in
    // most cases (the sum of its characters' widths is an upper bound).
    QString visiblePart(const QFont &font, int fontId, const QString &text, double widthMm,
                        Qt::Alignment alignment);

private:
    QFontMetricsF &metrics(const QFont &font, int fontId);
    QString cutToWidth(const QFont &font, int fontId, const QString &text, double limit,
                       Qt::Alignment alignment);
    // Widths of the Latin-1 characters, in device units, by font id (computed on first use).
    const std::vector<double> &latin1Widths(const QFont &font, int fontId);

    std::vector<std::vector<double>> m_latin1;
    // Cut texts already found: a column's overflowing values (addresses, names) repeat.
    struct CutKey {
        int fontId;
        double width;
        int alignment;
        QString text;
        bool operator==(const CutKey &o) const
        {
            return fontId == o.fontId && width == o.width && alignment == o.alignment && text == o.text;
        }
    };
    friend size_t qHash(const CutKey &k, size_t seed) noexcept
    {
        return qHashMulti(seed, k.fontId, k.width, k.alignment, k.text);
    }
    QHash<CutKey, QString> m_cuts;

    QImage m_device;
    std::vector<std::unique_ptr<QFontMetricsF>> m_metrics;  // by font id
    QHash<QPair<int, QString>, double> m_widths;
};

} // namespace vorne::report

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

private:
    QFontMetricsF &metrics(const QFont &font, int fontId);

    QImage m_device;
    std::vector<std::unique_ptr<QFontMetricsF>> m_metrics;  // by font id
    QHash<QPair<int, QString>, double> m_widths;
};

} // namespace vorne::report

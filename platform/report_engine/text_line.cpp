/*
 * Shapes a single line of text apart from any box, then works out where it goes. layOutLine leaves
 * the line at the origin, and placeLine turns its width into a start and a horizontal scale.
 */
#include "text_line_p.h"

#include "document.h"

#include <QTextLayout>

namespace vorne::report::detail {

bool isPlainLine(QStringView text, const QFont &font)
{
    if (text.isEmpty() || font.underline() || font.strikeOut() || font.overline())
        return false;
    if (text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || u == 0x9c || u == 0x2028 || u == 0x2029 || u >= 0x0590)
            return false;
    }
    return true;
}

std::unique_ptr<QTextLayout> layOutLine(const QString &text, const QFont &font,
                                        Qt::LayoutDirection direction)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    // Far wider than any real box, so that nothing wraps. The layout is left-aligned for the same
    // reason: placeLine does the real aligning.
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
}

// In a box at 10 and 30 wide, an advance of 40 with Condense gives x 10 and scale 0.75; without
// it, AlignRight gives x 0 and the text sticks out on the left.
LinePlacement placeLine(const QRectF &box, int flags, double advance)
{
    // A number is never cut: narrowed to its box, it keeps every digit.
    if ((flags & DrawCommand::Condense) && advance > box.width() && box.width() > 0)
        return {box.x(), box.width() / advance};
    double x = box.x();
    if (flags & Qt::AlignRight)
        x += box.width() - advance;
    else if (flags & Qt::AlignHCenter)
        x += (box.width() - advance) / 2;
    return {x, 1};
}

} // namespace vorne::report::detail

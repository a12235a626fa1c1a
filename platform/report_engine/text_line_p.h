#pragma once
// One line of text as every output device places it: shaped once by QTextLayout, then put in
// its box by its alignment, or narrowed to the box when it is a number too wide for it.
// The screen and printer painter and the PDF writer share this, so a text lands in the same
// place on every device.

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <memory>

class QTextLayout;

namespace vorne::report::detail {

// Whether a text is one left-to-right line whose position depends only on its box, so its
// shaped line can be kept and drawn again anywhere.
bool isPlainLine(QStringView text, const QFont &font);

// `text` shaped in `font` as one unwrapped line at (0, 0); its first line is the text.
std::unique_ptr<QTextLayout> layOutLine(const QString &text, const QFont &font,
                                        Qt::LayoutDirection direction);

// Where a line `advance` wide starts in `box` and how much it is narrowed horizontally
// (`flags`: the text command's alignment and Condense flags).
struct LinePlacement {
    double x = 0;
    double scaleX = 1;
};
LinePlacement placeLine(const QRectF &box, int flags, double advance);

} // namespace vorne::report::detail

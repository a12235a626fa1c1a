#pragma once
// The words of a PDF as a reader copies them, with their boxes (poppler's pdftotext -bbox):
// what tests of printed pages check for texts drawn over each other.

#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace fixture {

struct PdfWord {
    int page = 0;  // 1-based
    QRectF box;    // points from the page's top-left corner
    QString text;
};

// Every word of every page; empty when the file cannot be read. Needs pdftotext.
std::vector<PdfWord> pdfWords(const QString &file);

// Pairs of words of one page whose boxes overlap by more than `tolerance` points on each
// axis, as "page N: 'a' over 'b'" lines (empty when none).
QStringList overlappingWords(const std::vector<PdfWord> &words, double tolerance = 0.1);

} // namespace fixture

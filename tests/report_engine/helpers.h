#pragma once
// Shared fixtures of the report engine tests: the application object, test templates from
// the resources, small data sets and readers of the generated drawing commands.

#include "platform/core/format.h"
#include "platform/report_engine/document.h"
#include "platform/report_engine/generator.h"
#include "platform/report_engine/pipeline.h"
#include "platform/report_engine/template_loader.h"
#include "tests/support/application.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QProcess>

#include <memory>
#include <vector>

namespace vorne::report::test {

// One application object for the whole test program (fonts and widgets need it).
inline QApplication &app() { return fixture::application(); }

inline void useBrazilianFormats()
{
    formatSettings() = FormatSettings::brazil();
}

// The texts of a page in reading order (top to bottom, then left to right).
inline std::vector<PageText> sortedTexts(const ReportDocument &doc, int page)
{
    std::vector<PageText> texts = doc.texts(page);
    std::stable_sort(texts.begin(), texts.end(), [](const PageText &a, const PageText &b) {
        if (std::abs(a.rect.top() - b.rect.top()) > 1e-6)
            return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    return texts;
}

// Texts of a page that stand in the column whose box starts `left` mm from the page edge.
inline std::vector<PageText> column(const ReportDocument &doc, int page, double left)
{
    std::vector<PageText> out;
    for (const PageText &t : sortedTexts(doc, page))
        if (std::abs(t.rect.left() - left) < 1e-6)
            out.push_back(t);
    return out;
}

// Width of a text in mm, measured on a font twenty times larger so that the screen's hinting
// does not bend it.
inline double textWidthMm(QFont font, const QString &text)
{
    font.setPointSizeF(font.pointSizeF() * 20);
    const QFontMetricsF fm(font);
    return fm.horizontalAdvance(text) / 20 * 25.4 / fm.fontDpi();
}

// Runs a command-line tool; its standard output, also when it fails (`ok` tells).
inline QString run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit
                      && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int countText(const ReportDocument &doc, const QString &text)
{
    int n = 0;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const PageText &t : doc.texts(p))
            n += t.text == text ? 1 : 0;
    return n;
}

} // namespace vorne::report::test

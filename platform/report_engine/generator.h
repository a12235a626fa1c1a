#pragma once
// Pagination: runs a report over its data pipeline and produces pages one at a time, so a
// viewer can show page 1 while later pages are still being made.

#include <QDateTime>

#include <memory>

#include "platform/report_engine/document.h"
#include "platform/report_engine/report.h"

namespace vorne::report {

class GeneratorPrivate;

class VORNE_REPORT_EXPORT ReportGenerator {
public:
    // The report must have a data pipeline; it and the report must outlive the generator.
    explicit ReportGenerator(Report &report);
    ~ReportGenerator();
    ReportGenerator(const ReportGenerator &) = delete;
    ReportGenerator &operator=(const ReportGenerator &) = delete;

    // Checks that every handler named by the report is bound, runs the report's before-print
    // handler (unless runReportBeforePrint is false) and moves the pipeline to its first row.
    // Throws vorne::Exception for an unbound handler or a report without a pipeline.
    void start(bool runReportBeforePrint = true);

    // Makes the next page and adds it to the document; false once the report has ended (the
    // document is then marked finished). Exceptions from handlers or the pipeline go to the
    // caller and end generation.
    bool generatePage();
    bool isFinished() const;
    // Pages made so far, including those handed out or only counted.
    int pagesMade() const;

    // Pages made so far. Shared so that a viewer keeps it after the generator is gone.
    std::shared_ptr<ReportDocument> document() const;

    // Streamed output: hands each finished page to the caller and keeps none in the document.
    // Used with setKnownPageCount when the page count was found by an earlier pass.
    void setKeepPages(bool keep);
    // Only counts pages: texts that cannot change a band's height are not formatted.
    void setCountOnly(bool on);
    std::unique_ptr<Page> takeLastPage();

    // The print date-time of system variables; set before start() to fix it (tests).
    void setPrintDateTime(const QDateTime &when);

private:
    std::unique_ptr<GeneratorPrivate> d;
};

// Whether the report shows the page count anywhere (then streamed output needs two passes).
VORNE_REPORT_EXPORT bool usesPageCount(const Report &report);

// Generates every page in one go.
VORNE_REPORT_EXPORT std::shared_ptr<ReportDocument> generateReport(Report &report);

} // namespace vorne::report

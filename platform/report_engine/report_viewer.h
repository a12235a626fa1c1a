#pragma once
// The report viewer: shows one page of a report at a time in a scroll area, generating the
// pages progressively from the event loop (page 1 is shown as soon as it exists), or the
// pages of a document made before.
//
// Generated pages wait in a page file (ReportDocument::usePageFile): memory holds a few.
// Page numbers are 1-based. Going to a page that is not made yet (the last page, while the
// report is still being made) does not wait for it: generation goes on from the event loop, the
// status shows the count growing, and the view goes to the page once it exists. Going to a
// page that exists meanwhile, or stopping generation, forgets the page asked for. A number
// beyond the last page goes to the last page, below 1 to the first.
//
// Exceptions thrown while pages are generated inside a call (generate(), generateAll(),
// print()) go to the caller. Those thrown during generation from the event loop must not
// escape into it: generation stops and they go to the error handler, or, without one, into
// the status text.

#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>

#include <exception>
#include <functional>
#include <memory>

#include "platform/report_engine/document.h"
#include "platform/report_engine/report.h"
#include "platform/report_engine/page_search.h"

namespace vorne::report {

class ReportGenerator;

class VORNE_REPORT_EXPORT ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit ReportViewer(QWidget *parent = nullptr);
    ~ReportViewer() override;

    // The report to show (not owned; it must outlive the viewer or be replaced first).
    // Setting a report drops the pages of the previous one.
    void setReport(Report *report);
    Report *report() const { return m_report; }
    // Shows pages already made (e.g. read from an archive), with no report behind them:
    // paging, zoom, status and print() work on them as on generated ones. Drops the report.
    void setDocument(std::shared_ptr<ReportDocument> document);

    // Generates the report's pages to the screen: makes page 1 now and the rest from the event
    // loop. Drops pages generated before. Runs the report's before-print handler.
    void generate();
    // Makes every remaining page now.
    void generateAll();
    // Makes every remaining page now for something that needs them all (a print, an archive,
    // a message), showing "Gerando página N..." with "Cancelar" when it takes long. False when
    // cancelled: the pages made stay and generation goes on from the event loop.
    bool generateAllShowingProgress();
    bool isGenerating() const;
    // Stops generating: the pages made so far stay, no more are made (a window closing).
    void stopGeneration();
    // The pages made so far (null before generate()).
    std::shared_ptr<const ReportDocument> document() const { return m_document; }

    int currentPage() const { return m_currentPage; }  // 0 when there is no page
    // The page asked for that is not made yet (INT_MAX for the last page), 0 when none.
    int pendingPage() const { return m_pendingPage; }
    int pageCount() const;                              // pages made so far

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting setting);
    // Percentage of the real size at the screen's resolution; switches to ZoomSetting::Percentage.
    void setZoomPercentage(int percent);
    int zoomPercentage() const { return m_zoomPercent; }
    // Pixels per millimetre in effect.
    double scale() const;

    QString statusText() const { return m_status; }

    void setPageColor(const QColor &color);
    void setBackgroundColor(const QColor &color);
    void setPageSpacing(int pixels);  // space around the page, default 30

    // Boxes to mark on the pages (search matches, in mm); `current` (an index into them, or
    // -1) is marked more strongly. Cleared with an empty list.
    void setHighlights(std::vector<SearchMatch> matches, int current = -1);

    // Receives exceptions thrown by generation running from the event loop.
    void setErrorHandler(std::function<void(std::exception_ptr)> handler);

public Q_SLOTS:
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int page);
    // The print operation (print dialog, then the printer); generates every page first, which
    // the user may cancel.
    void print();

Q_SIGNALS:
    void pageChanged(int page);
    void statusChanged(const QString &status);
    void generationFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void generateSlice();
    void queueSlice();
    void reachPendingPage();
    bool generateOne();
    void finishGeneration();
    void failGeneration(std::exception_ptr error);
    void setCurrent(int page);
    void setStatus(const QString &status);
    void updateStatus();
    void updateScrollBars();
    QSizeF pageSizeMm() const;

    Report *m_report = nullptr;
    std::unique_ptr<ReportGenerator> m_generator;
    std::shared_ptr<ReportDocument> m_document;
    bool m_sliceQueued = false;
    QElapsedTimer m_repaintClock;
    int m_currentPage = 0;
    int m_pendingPage = 0;
    std::vector<SearchMatch> m_highlights;
    int m_currentHighlight = -1;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_zoomPercent = 100;
    QString m_status;
    QColor m_pageColor = Qt::white;
    QColor m_backgroundColor = Qt::gray;
    int m_spacing = 30;
    std::function<void(std::exception_ptr)> m_errorHandler;
};

} // namespace vorne::report

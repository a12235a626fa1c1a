#include "report_viewer.h"

#include "generator.h"
#include "output.h"

#include "platform/core/exception.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <limits>

namespace vorne::report {

namespace {
// Generation from the event loop works in slices short enough to keep the window responsive.
constexpr qint64 kSliceMs = 25;
constexpr qint64 kRepaintMs = 1000;
constexpr int kScrollStep = 20;
// The page asked for by lastPage() while the count is not known yet.
constexpr int kLastPage = std::numeric_limits<int>::max();
} // namespace

ReportViewer::ReportViewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(kScrollStep);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    setFocusPolicy(Qt::StrongFocus);
}

ReportViewer::~ReportViewer() = default;

void ReportViewer::setReport(Report *report)
{
    m_generator.reset();
    m_pendingPage = 0;
    m_document.reset();
    m_report = report;
    setCurrent(0);
    updateScrollBars();
    updateStatus();
    viewport()->update();
}

void ReportViewer::setDocument(std::shared_ptr<ReportDocument> document)
{
    m_generator.reset();
    m_pendingPage = 0;
    m_report = nullptr;
    m_document = std::move(document);
    setCurrent(m_document && m_document->pageCount() > 0 ? 1 : 0);
    updateScrollBars();
    updateStatus();
    viewport()->update();
}

void ReportViewer::generate()
{
    // Pages set with setDocument have nothing to be made from.
    if (!m_report)
        return;
    m_generator.reset();
    m_document.reset();
    m_currentPage = 0;
    m_pendingPage = 0;
    m_generator = std::make_unique<ReportGenerator>(*m_report);
    try {
        m_generator->start();
        m_document = m_generator->document();
        // However long the report, memory holds a few pages: the rest wait in the page file.
        m_document->usePageFile();
        generateOne();
    } catch (...) {
        m_generator.reset();
        updateStatus();
        throw;
    }
    setCurrent(m_document->pageCount() > 0 ? 1 : 0);
    updateScrollBars();
    updateStatus();
    viewport()->update();
    queueSlice();
}

void ReportViewer::queueSlice()
{
    if (isGenerating() && !m_sliceQueued) {
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &ReportViewer::generateSlice);
    }
}

bool ReportViewer::isGenerating() const
{
    return m_generator && !m_generator->isFinished() && !(m_document && m_document->isFinished());
}

void ReportViewer::stopGeneration()
{
    m_pendingPage = 0;  // nothing more comes: a page asked for is not waited for
    if (!m_generator)
        return;
    m_generator.reset();  // a slice still queued finds nothing to do
    updateStatus();
}

bool ReportViewer::generateOne()
{
    if (!isGenerating())
        return false;
    const bool made = m_generator->generatePage();
    if (!isGenerating())
        finishGeneration();
    return made;
}

void ReportViewer::finishGeneration()
{
    m_generator.reset();
    reachPendingPage();
    updateStatus();
    viewport()->update();  // "Página N de M" is final now
    emit generationFinished();
}

void ReportViewer::generateAll()
{
    while (isGenerating())
        generateOne();
}

bool ReportViewer::generateAllShowingProgress()
{
    if (!isGenerating())
        return true;
    GenerationProgress progress(m_report ? m_report->title() : QString(), this);
    // The dialog's event-loop passes may run slices too: each makes whole pages.
    while (isGenerating()) {
        generateOne();
        if (!progress.pagesMade(pageCount())) {
            queueSlice();
            return false;
        }
    }
    return true;
}

void ReportViewer::generateSlice()
{
    m_sliceQueued = false;
    if (!isGenerating())
        return;
    // Handlers run here from the event loop: nothing may escape into it.
    try {
        QElapsedTimer timer;
        timer.start();
        // A page asked for is shown as soon as it is made, not at the end of the slice.
        while (isGenerating() && timer.elapsed() < kSliceMs
               && !(m_pendingPage > 0 && pageCount() >= m_pendingPage))
            generateOne();
    } catch (...) {
        failGeneration(std::current_exception());
        return;
    }
    reachPendingPage();
    if (isGenerating()) {
        updateStatus();
        // The page shown counts the pages made so far ("Página 1 de 40"): show it growing,
        // but not at the cost of drawing the page after every slice.
        if (!m_repaintClock.isValid() || m_repaintClock.elapsed() > kRepaintMs) {
            m_repaintClock.start();
            viewport()->update();
        }
        m_sliceQueued = true;
        QTimer::singleShot(0, this, &ReportViewer::generateSlice);
    }
}

void ReportViewer::failGeneration(std::exception_ptr error)
{
    m_generator.reset();
    reachPendingPage();  // as near to it as the pages made go
    if (m_errorHandler) {
        updateStatus();
        m_errorHandler(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const Abort &) {
        updateStatus();
    } catch (const std::exception &e) {
        setStatus(messageOf(e));
    } catch (...) {
        setStatus(QStringLiteral("Falha ao gerar o relatório"));
    }
}

int ReportViewer::pageCount() const
{
    return m_document ? m_document->pageCount() : 0;
}

void ReportViewer::setCurrent(int page)
{
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    verticalScrollBar()->setValue(0);
    viewport()->update();
    updateStatus();
    emit pageChanged(page);
}

void ReportViewer::firstPage()
{
    gotoPage(1);
}

void ReportViewer::priorPage()
{
    gotoPage(m_currentPage - 1);
}

void ReportViewer::nextPage()
{
    gotoPage(m_currentPage + 1);
}

void ReportViewer::lastPage()
{
    gotoPage(kLastPage);
}

void ReportViewer::gotoPage(int page)
{
    if (!m_document)
        return;
    page = std::max(1, page);
    if (page > pageCount() && isGenerating()) {
        // Not made yet: generation goes on in its slices, so the window keeps answering (paging
        // back, "Sair"), and the view goes to the page once it exists.
        m_pendingPage = page;
        updateStatus();
        queueSlice();
        return;
    }
    // A page that exists replaces one still waited for; those that showed the number asked
    // for learn the page in view even when it stays the same.
    const bool wasPending = m_pendingPage != 0;
    m_pendingPage = 0;
    page = std::min(page, pageCount());
    if (wasPending && page == m_currentPage)
        emit pageChanged(page);
    setCurrent(page);
    updateStatus();
}

void ReportViewer::reachPendingPage()
{
    if (m_pendingPage == 0 || (isGenerating() && pageCount() < m_pendingPage))
        return;
    const int page = std::min(m_pendingPage, pageCount());
    m_pendingPage = 0;
    if (page == m_currentPage)
        emit pageChanged(page);  // as in gotoPage: the number asked for gives way to the page
    setCurrent(page);
    updateStatus();
}

void ReportViewer::print()
{
    if (!m_document)
        generate();
    if (!generateAllShowingProgress())
        return;
    if (m_document)
        printWithDialog(*m_document, this);
}

void ReportViewer::setZoomSetting(ZoomSetting setting)
{
    m_zoomSetting = setting;
    updateScrollBars();
    viewport()->update();
}

void ReportViewer::setZoomPercentage(int percent)
{
    m_zoomPercent = std::max(1, percent);
    m_zoomSetting = ZoomSetting::Percentage;
    updateScrollBars();
    viewport()->update();
}

QSizeF ReportViewer::pageSizeMm() const
{
    if (m_document)
        return m_document->pageSize();
    if (m_report)
        return m_report->pageSize();
    return QSizeF(210, 297);
}

double ReportViewer::scale() const
{
    const QSizeF page = pageSizeMm();
    const double byWidth = std::max(1, viewport()->width() - 2 * m_spacing) / page.width();
    switch (m_zoomSetting) {
    case ZoomSetting::PageWidth:
        return byWidth;
    case ZoomSetting::WholePage:
        return std::min(byWidth, std::max(1, viewport()->height() - 2 * m_spacing) / page.height());
    case ZoomSetting::Percentage:
        break;
    }
    return m_zoomPercent / 100.0 * logicalDpiX() / 25.4;
}

void ReportViewer::setPageColor(const QColor &color)
{
    m_pageColor = color;
    viewport()->update();
}

void ReportViewer::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color;
    viewport()->update();
}

void ReportViewer::setPageSpacing(int pixels)
{
    m_spacing = std::max(0, pixels);
    updateScrollBars();
    viewport()->update();
}

void ReportViewer::setErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    m_errorHandler = std::move(handler);
}

void ReportViewer::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

void ReportViewer::updateStatus()
{
    if (!m_document) {
        setStatus(QString());
        return;
    }
    if (isGenerating() && m_pendingPage == kLastPage)
        setStatus(QStringLiteral("Página %1 de %2 - gerando página %3 para ir à última...")
                      .arg(m_currentPage)
                      .arg(pageCount())
                      .arg(pageCount() + 1));
    else if (isGenerating() && m_pendingPage > 0)
        setStatus(QStringLiteral("Página %1 de %2 - gerando página %3 para ir à página %4...")
                      .arg(m_currentPage)
                      .arg(pageCount())
                      .arg(pageCount() + 1)
                      .arg(m_pendingPage));
    else if (isGenerating())
        setStatus(QStringLiteral("Página %1 de %2 - gerando página %3...")
                      .arg(m_currentPage)
                      .arg(pageCount())
                      .arg(pageCount() + 1));
    else
        setStatus(QStringLiteral("Página %1 de %2").arg(m_currentPage).arg(pageCount()));
}

void ReportViewer::updateScrollBars()
{
    const QSizeF page = pageSizeMm() * scale();
    const int contentW = int(page.width() + 0.5) + 2 * m_spacing;
    const int contentH = int(page.height() + 0.5) + 2 * m_spacing;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    h->setRange(0, std::max(0, contentW - viewport()->width()));
    h->setPageStep(viewport()->width());
    v->setRange(0, std::max(0, contentH - viewport()->height()));
    v->setPageStep(viewport()->height());
}

void ReportViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ReportViewer::scrollContentsBy(int, int)
{
    viewport()->update();
}

void ReportViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), m_backgroundColor);
    if (!m_document || m_currentPage < 1 || m_currentPage > m_document->pageCount())
        return;
    const double s = scale();
    const QSizeF size = m_document->pageSize() * s;
    const int contentW = int(size.width() + 0.5) + 2 * m_spacing;
    // A page narrower than the window stands in the middle.
    const double x = contentW < viewport()->width() ? (viewport()->width() - size.width()) / 2
                                                     : m_spacing - horizontalScrollBar()->value();
    const double y = m_spacing - verticalScrollBar()->value();
    const QRectF pageRect(x, y, size.width(), size.height());
    painter.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 80));
    painter.fillRect(pageRect, m_pageColor);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    painter.setClipRect(pageRect);
    // A page read back from a damaged page file must not throw into the event loop.
    try {
        paintPage(painter, *m_document, m_currentPage - 1, s, pageRect.topLeft());
    } catch (const std::exception &e) {
        setStatus(messageOf(e));
        return;
    }
    for (size_t i = 0; i < m_highlights.size(); ++i) {
        const SearchMatch &m = m_highlights[i];
        if (m.page != m_currentPage - 1)
            continue;
        const QRectF box(pageRect.topLeft() + m.rect.topLeft() * s, m.rect.size() * s);
        const bool current = int(i) == m_currentHighlight;
        painter.fillRect(box, current ? QColor(255, 140, 0, 110) : QColor(255, 230, 0, 90));
    }
}

void ReportViewer::setHighlights(std::vector<SearchMatch> matches, int current)
{
    m_highlights = std::move(matches);
    m_currentHighlight = current;
    viewport()->update();
}

} // namespace vorne::report

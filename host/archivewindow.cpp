/*
 * Shows a loaded report document in a viewer, with a toolbar for paging, zoom, printing and PDF.
 * The viewer holds the current page; the spin box follows it and also drives it, so the two are
 * connected in both directions. Printing and PDF work from the document itself, not from the
 * viewer. File names come from one shared function, which asks either Qt's dialogs or a hook that
 * holds for the whole process.
 */
#include "host/archivewindow.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

#include "platform/core/exception.h"
#include "platform/report_engine/archive.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report_viewer.h"

using vorne::report::ReportViewer;

namespace {

ArchiveWindow::FileDialogHook &fileDialogHook()
{
    // Built on first use, so a hook can be set at any time, whatever the order in which static
    // objects are initialised.
    static ArchiveWindow::FileDialogHook hook;
    return hook;
}

} // namespace

ArchiveWindow::ArchiveWindow(std::shared_ptr<vorne::report::ReportDocument> document, QWidget *parent)
    : QMainWindow(parent), m_document(std::move(document))
{
    setObjectName(QStringLiteral("ArchiveWindow"));
    // Closing deletes the window, so it must be created with new and its pointer not used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The parameter was moved from in the initialiser list; from here on only m_document holds the
    // document.
    setWindowTitle(m_document->documentName());
    resize(900, 700);

    m_viewer = new ReportViewer(this);
    m_viewer->setObjectName(QStringLiteral("viewer"));
    setCentralWidget(m_viewer);

    QToolBar *bar = addToolBar(QStringLiteral("Relatório"));
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    auto action = [&](const QString &name, const QString &text, auto slot) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("actionPrimeira"), QStringLiteral("Primeira"), [this] { m_viewer->firstPage(); });
    action(QStringLiteral("actionAnterior"), QStringLiteral("Anterior"), [this] { m_viewer->priorPage(); });
    m_page = new QSpinBox(bar);
    m_page->setObjectName(QStringLiteral("pagina"));
    // A document without pages still gets the range 1 to 1, because page numbers in the box start
    // at 1.
    m_page->setRange(1, std::max(1, m_document->pageCount()));
    m_page->setToolTip(QStringLiteral("Página"));
    bar->addWidget(m_page);
    action(QStringLiteral("actionProxima"), QStringLiteral("Próxima"), [this] { m_viewer->nextPage(); });
    action(QStringLiteral("actionUltima"), QStringLiteral("Última"), [this] { m_viewer->lastPage(); });
    bar->addSeparator();
    auto *zoom = new QComboBox(bar);
    zoom->setObjectName(QStringLiteral("zoom"));
    zoom->addItems({QStringLiteral("Largura da página"), QStringLiteral("Página inteira"), QStringLiteral("100%")});
    bar->addWidget(zoom);
    bar->addSeparator();
    action(QStringLiteral("actionImprime"), QStringLiteral("Imprime"), [this] { print(); });
    action(QStringLiteral("actionPdf"), QStringLiteral("PDF"), [this] { savePdf(); });
    bar->addSeparator();
    action(QStringLiteral("actionSair"), QStringLiteral("Sair"), [this] { close(); });

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    statusBar()->addWidget(m_status, 1);

    connect(m_viewer, &ReportViewer::statusChanged, m_status, &QLabel::setText);
    // A page of 0 is skipped: the box would clamp it to 1 and, if its value changed, ask the
    // viewer for page 1.
    connect(m_viewer, &ReportViewer::pageChanged, this, [this](int page) {
        if (page > 0)
            m_page->setValue(page);
    });
    connect(m_page, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
    // The cases follow the order of addItems above, with 100% as the default case. Connected after
    // the items are added, so the combo box's own selection of the first item does not reach the
    // viewer.
    connect(zoom, &QComboBox::currentIndexChanged, this, [this](int index) {
        switch (index) {
        case 0:
            m_viewer->setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
            break;
        case 1:
            m_viewer->setZoomSetting(ReportViewer::ZoomSetting::WholePage);
            break;
        default:
            m_viewer->setZoomPercentage(100);
            break;
        }
    });

    // Set after the connections, so that signals sent while the document is taken in reach the
    // label and the page box. The status is then read once directly, which fills the label even if
    // no signal came.
    m_viewer->setDocument(m_document);
    m_status->setText(m_viewer->statusText());
}

ArchiveWindow::~ArchiveWindow() = default;

// The window is returned hidden, and the caller has to show it. When loading throws, no window has
// been constructed.
ArchiveWindow *ArchiveWindow::open(const QString &fileName, QWidget *parent)
{
    return new ArchiveWindow(vorne::report::loadArchive(fileName), parent);
}

QString ArchiveWindow::statusText() const
{
    return m_status->text();
}

void ArchiveWindow::showPage(int page)
{
    // Ends the round trip between box and viewer: when the viewer moves to page 3, the box changes
    // to 3 and calls here, where the pages already agree.
    if (page != m_viewer->currentPage())
        m_viewer->gotoPage(page);
}

void ArchiveWindow::print()
{
    // Runs from a toolbar action, and exceptions must not pass through Qt's signal delivery, so a
    // failure becomes a message here.
    try {
        vorne::report::printWithDialog(*m_document, this);
    } catch (const std::exception &e) {
        QMessageBox::critical(this, windowTitle(), vorne::messageOf(e));
    }
}

void ArchiveWindow::savePdf()
{
    // The folder argument carries a proposed file name here, which Qt's save dialog accepts as its
    // starting selection.
    const QString file = chooseFile(this, QStringLiteral("Salvar como PDF"), vorne::report::defaultPrintFileName(),
                                    QStringLiteral("Arquivo PDF (*.pdf)"), true);
    if (file.isEmpty())
        return;
    try {
        vorne::report::writePdf(*m_document, file);
    } catch (const std::exception &e) {
        QMessageBox::critical(this, windowTitle(), vorne::messageOf(e));
    }
}

void ArchiveWindow::setFileDialogHook(FileDialogHook hook)
{
    fileDialogHook() = std::move(hook);
}

QString ArchiveWindow::chooseFile(QWidget *parent, const QString &caption, const QString &folder,
                                  const QString &filter, bool save)
{
    // The hook takes the place of both dialogs, and does not receive the parent or the starting
    // folder.
    if (fileDialogHook())
        return fileDialogHook()(caption, filter, save);
    return save ? QFileDialog::getSaveFileName(parent, caption, folder, filter)
                : QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

/*
 * Adds a text search bar and a spreadsheet export button to the report preview. Typing starts a
 * page search that reads up to its first match, then on for a short time, and leaves the rest to a
 * timer that reads in slices between events. The search object, the index of the current match and
 * that timer are shared state: each scan can put matches in front of the current one, so the index
 * is corrected after it. Stepping finishes the reading first, then moves and redraws label, page
 * and marks. Export asks for a file, has all pages generated and writes the pipeline's rows.
 */
#include "forms/f_preview_extras.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include "forms/f_preview.h"
#include "platform/core/exception.h"
#include "platform/report_engine/report.h"
#include "platform/report_engine/report_viewer.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"
#include "report/export/csv.h"
#include "report/export/rows.h"
#include "report/export/xlsx.h"

std::function<QString(QWidget *, const QString &)> TPreviewExtras::EscolherPlanilha;
// In milliseconds, as QDeadlineTimer takes it.
int TPreviewExtras::TempoPesquisaImediata = 40;

TPreviewExtras::TPreviewExtras(TF_Preview *Preview) : QWidget(Preview), m_preview(Preview)
{
    setObjectName(QStringLiteral("PreviewExtras"));
    auto *Linha = new QHBoxLayout(this);
    Linha->setContentsMargins(6, 3, 6, 3);
    Linha->setSpacing(4);
    Linha->addWidget(new QLabel(QStringLiteral("Localizar:"), this));
    E_Pesquisa = new QLineEdit(this);
    E_Pesquisa->setObjectName(QStringLiteral("E_Pesquisa"));
    E_Pesquisa->setFixedWidth(220);
    Linha->addWidget(E_Pesquisa);
    const auto botao = [&](const QString &Texto, const QString &Dica) {
        auto *b = new vorne::ui::ToolButton(Texto, this);
        b->setHint(Dica);
        // Clicking a button leaves the keyboard focus in the search box, so Enter, Shift+Enter and
        // Esc keep working there.
        b->setFocusPolicy(Qt::NoFocus);
        Linha->addWidget(b);
        return b;
    };
    B_Anterior = botao(QStringLiteral("Anterior"), QStringLiteral("Ocorrência anterior (Shift+Enter)"));
    B_Proxima = botao(QStringLiteral("Próxima"), QStringLiteral("Próxima ocorrência (Enter)"));
    L_Ocorrencias = new QLabel(this);
    L_Ocorrencias->setObjectName(QStringLiteral("L_Ocorrencias"));
    L_Ocorrencias->setMinimumWidth(120);
    Linha->addWidget(L_Ocorrencias);
    Linha->addStretch();
    B_Fechar = botao(QStringLiteral("Fechar"), QStringLiteral("Fechar a pesquisa (Esc)"));
    // An explicit hide keeps the bar hidden when the preview is shown; otherwise a child appears
    // together with its parent.
    hide();
    m_continuar = new QTimer(this);
    // With interval 0 the timer fires whenever the event loop has dealt with its pending events,
    // so reading goes on without shutting out typing or painting.
    m_continuar->setInterval(0);

    // Under the tool bar.
    if (auto *Layout = qobject_cast<QVBoxLayout *>(Preview->layout()))
        Layout->insertWidget(Layout->indexOf(Preview->ToolBar1) + 1, this);

    // The tool bar is the parent, not this widget, so the button stays visible while the search
    // bar is hidden.
    B_Exportar = new vorne::ui::ToolButton(QStringLiteral("E&xportar"), Preview->ToolBar1);
    B_Exportar->setObjectName(QStringLiteral("B_Exportar"));
    B_Exportar->setHint(QStringLiteral("Salvar as linhas do relatório em planilha (XLSX ou CSV)"));
    B_Exportar->setFixedSize(65, 50);
    Preview->ToolBar1->addWidget(B_Exportar);

    // Keys through the library's key router: Ctrl+F in the preview's menu; Enter, Shift+Enter
    // and Esc in a menu of the search box, which the router asks first (Esc would otherwise
    // close the preview).
    QAction *Localizar = Preview->PopupMenu1->addItem(QStringLiteral("Localizar"), QKeySequence(Qt::CTRL | Qt::Key_F));
    auto *MenuPesquisa = new vorne::ui::ContextMenu(E_Pesquisa);
    QAction *ProximaAcao = MenuPesquisa->addItem(QStringLiteral("Próxima"), QKeySequence(Qt::Key_Return));
    QAction *AnteriorAcao = MenuPesquisa->addItem(QStringLiteral("Anterior"), QKeySequence(Qt::SHIFT | Qt::Key_Return));
    QAction *FecharAcao = MenuPesquisa->addItem(QStringLiteral("Fechar"), QKeySequence(Qt::Key_Escape));
    using vorne::ui::connectGuarded;
    connectGuarded(Localizar, &QAction::triggered, this, &TPreviewExtras::AbrirPesquisa);
    connectGuarded(ProximaAcao, &QAction::triggered, this, &TPreviewExtras::Proxima);
    connectGuarded(AnteriorAcao, &QAction::triggered, this, &TPreviewExtras::Anterior);
    connectGuarded(FecharAcao, &QAction::triggered, this, &TPreviewExtras::FecharPesquisa);
    // Each edit of the text drops the running search and starts a new one.
    connectGuarded(E_Pesquisa, &QLineEdit::textChanged, this, &TPreviewExtras::Pesquisar);
    connectGuarded(B_Proxima, &QToolButton::clicked, this, &TPreviewExtras::Proxima);
    connectGuarded(B_Anterior, &QToolButton::clicked, this, &TPreviewExtras::Anterior);
    connectGuarded(B_Fechar, &QToolButton::clicked, this, &TPreviewExtras::FecharPesquisa);
    connectGuarded(B_Exportar, &QToolButton::clicked, this, &TPreviewExtras::B_ExportarClick);
    connectGuarded(m_continuar, &QTimer::timeout, this, &TPreviewExtras::ContinuarPesquisa);
    // Pages made after a search joined it.
    connectGuarded(Preview->ppViewer1, &vorne::report::ReportViewer::generationFinished, this, [this] {
        // Restarting gives the search the new page count; the current match is chosen again from
        // the page in view.
        if (isVisible() && !E_Pesquisa->text().isEmpty())
            Pesquisar();
    });
}

void TPreviewExtras::AbrirPesquisa()
{
    // Shown first, because a hidden widget cannot take the focus at once.
    show();
    E_Pesquisa->setFocus(Qt::ShortcutFocusReason);
    E_Pesquisa->selectAll();
}

void TPreviewExtras::FecharPesquisa()
{
    hide();
    // The timer stops before the search it reads from is released; the index goes back to -1 so
    // that nothing refers to a match of the old search.
    m_continuar->stop();
    m_busca.reset();
    m_atual = -1;
    m_preview->ppViewer1->setHighlights({});
    m_preview->ppViewer1->setFocus(Qt::OtherFocusReason);
}

bool TPreviewExtras::Pesquisando() const { return m_busca && !m_busca->done(); }

void TPreviewExtras::Pesquisar()
{
    vorne::report::ReportViewer *Viewer = m_preview->ppViewer1;
    // The old search is dropped even when there is no document, so a stale result cannot remain on
    // display.
    m_continuar->stop();
    m_busca.reset();
    m_atual = -1;
    if (const auto Documento = Viewer->document()) {
        // From the page in view: its first match is the first one shown, found without reading
        // the pages before it; the rest are counted afterwards.
        m_busca = std::make_unique<vorne::report::PageSearch>(E_Pesquisa->text(), Documento->pageCount(),
                                                              Viewer->currentPage() - 1,
                                                              vorne::report::textsOfDocument(Documento));
        m_busca->scan(QDeadlineTimer::Forever, true);
        if (m_busca->count() > 0)
            m_atual = 0;
        // Taken before the next scan to measure how many matches that scan puts in front. If the
        // current match has index 0 with none before the start page, and the scan finds 2 there,
        // the index becomes 2 and the label reads "3 de ...". A current match that itself lies
        // before the start page has an index below this count and keeps it.
        const int Antes = m_busca->countBeforeStart();
        m_busca->scan(QDeadlineTimer(TempoPesquisaImediata));
        if (m_atual >= Antes)
            m_atual += m_busca->countBeforeStart() - Antes;
        if (!m_busca->done())
            m_continuar->start();
    }
    MostrarAtual();
}

void TPreviewExtras::ContinuarPesquisa()
{
    // A tick may find no search or a finished one; stopping here keeps the 0 ms timer from firing
    // on.
    if (!m_busca || m_busca->done()) {
        m_continuar->stop();
        return;
    }
    const int Antes = m_busca->countBeforeStart();
    const bool SemOcorrencia = m_busca->count() == 0;
    // About 20 ms of reading per tick bounds how long the window waits for its next event.
    m_busca->scan(QDeadlineTimer(20));
    // Matches before the start page come first in reading order: the current one moves on.
    if (SemOcorrencia && m_busca->count() > 0)
        m_atual = 0;
    else if (m_atual >= Antes)
        m_atual += m_busca->countBeforeStart() - Antes;
    if (m_busca->done())
        m_continuar->stop();
    // Only label and marks are refreshed: the user may have paged elsewhere meanwhile, and a jump
    // at each tick would pull the view back.
    MostrarAtual(false);
}

// Next and previous go round the matches of the whole report: while pages are still being
// read, the reading ends first (the pages not read yet may hold matches between those found).
void TPreviewExtras::TerminarPesquisa()
{
    if (Pesquisando()) {
        const int Antes = m_busca->countBeforeStart();
        // Reads all remaining pages in one go, so the caller waits here; afterwards the count is
        // final and the timer has no work.
        m_busca->scanAll();
        m_continuar->stop();
        if (m_atual >= Antes)
            m_atual += m_busca->countBeforeStart() - Antes;
        else if (m_atual < 0 && m_busca->count() > 0)
            m_atual = 0;
    }
}

void TPreviewExtras::Proxima()
{
    if (!m_busca)
        return;
    TerminarPesquisa();
    if (m_busca->count() == 0)
        return;
    // Wraps at the end: with 5 matches, index 4 goes to 0.
    m_atual = (m_atual + 1) % m_busca->count();
    MostrarAtual();
}

void TPreviewExtras::Anterior()
{
    if (!m_busca)
        return;
    TerminarPesquisa();
    if (m_busca->count() == 0)
        return;
    // The count is added because % keeps the sign in C++: from index 0 of 5, -1 % 5 would give -1,
    // which means no match, while (0 - 1 + 5) % 5 gives 4.
    m_atual = (m_atual - 1 + m_busca->count()) % m_busca->count();
    MostrarAtual();
}

// Brings label, page and marks into line with the index and the search. Matches count pages from 0
// and the viewer from 1, so a match on page 3 calls gotoPage(4).
void TPreviewExtras::MostrarAtual(bool IrParaPagina)
{
    vorne::report::ReportViewer *Viewer = m_preview->ppViewer1;
    const QString Lendo = Pesquisando() ? QStringLiteral(" (pesquisando...)") : QString();
    if (m_atual >= 0) {
        L_Ocorrencias->setText(QStringLiteral("%1 de %2").arg(m_atual + 1).arg(m_busca->count()) + Lendo);
        if (IrParaPagina)
            Viewer->gotoPage(m_busca->at(m_atual).page + 1);
    } else if (E_Pesquisa->text().trimmed().isEmpty()) {
        // A blank text is not a failed search, so the label stays empty.
        L_Ocorrencias->clear();
    } else {
        L_Ocorrencias->setText(Pesquisando() ? QStringLiteral("Pesquisando...") : QStringLiteral("Nenhuma ocorrência"));
    }
    // Without a search the empty list removes the marks.
    Viewer->setHighlights(m_busca ? m_busca->matches() : std::vector<vorne::report::SearchMatch>(), m_atual);
}

void TPreviewExtras::B_ExportarClick()
{
    vorne::report::ReportViewer *Viewer = m_preview->ppViewer1;
    vorne::report::Report *Relatorio = Viewer->report();
    if (!Relatorio || !Relatorio->dataPipeline())
        throw vorne::Exception(QStringLiteral("Não há linhas de relatório para exportar."));
    const QString Sugerido = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("Relatório Estoque.xlsx"));
    QString Arquivo;
    if (EscolherPlanilha) {
        Arquivo = EscolherPlanilha(m_preview, Sugerido);
    } else {
        Arquivo = QFileDialog::getSaveFileName(m_preview, QStringLiteral("Exportar as linhas do relatório"), Sugerido,
                                               QStringLiteral("Planilha XLSX (*.xlsx);;CSV (*.csv)"));
    }
    if (Arquivo.isEmpty())
        return;
    // A bare name such as "estoque" becomes "estoque.xlsx". Any other suffix is kept, and all but
    // csv, in either case, are written as a workbook.
    if (QFileInfo(Arquivo).suffix().isEmpty())
        Arquivo += QStringLiteral(".xlsx");
    // The pipeline is the one the pages are made from: every page first, then its rows.
    if (!Viewer->generateAllShowingProgress())
        return;
    // Built only after generation has succeeded; when it returns false, no file is written.
    vorne::report_export::PipelineRows Linhas(*Relatorio->dataPipeline(), SugestaoCompra);
    if (QFileInfo(Arquivo).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        vorne::report_export::writeCsvFile(Linhas, Arquivo);
    } else {
        vorne::report_export::writeXlsx(Linhas, Arquivo);
    }
}

#include "forms/f_preview_extras.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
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
    hide();

    // Under the tool bar.
    if (auto *Layout = qobject_cast<QVBoxLayout *>(Preview->layout()))
        Layout->insertWidget(Layout->indexOf(Preview->ToolBar1) + 1, this);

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
    connectGuarded(E_Pesquisa, &QLineEdit::textChanged, this, &TPreviewExtras::Pesquisar);
    connectGuarded(B_Proxima, &QToolButton::clicked, this, &TPreviewExtras::Proxima);
    connectGuarded(B_Anterior, &QToolButton::clicked, this, &TPreviewExtras::Anterior);
    connectGuarded(B_Fechar, &QToolButton::clicked, this, &TPreviewExtras::FecharPesquisa);
    connectGuarded(B_Exportar, &QToolButton::clicked, this, &TPreviewExtras::B_ExportarClick);
    // Pages made after a search joined it.
    connectGuarded(Preview->ppViewer1, &vorne::report::ReportViewer::generationFinished, this, [this] {
        if (isVisible() && !E_Pesquisa->text().isEmpty())
            Pesquisar();
    });
}

void TPreviewExtras::AbrirPesquisa()
{
    show();
    E_Pesquisa->setFocus(Qt::ShortcutFocusReason);
    E_Pesquisa->selectAll();
}

void TPreviewExtras::FecharPesquisa()
{
    hide();
    m_ocorrencias.clear();
    m_atual = -1;
    m_preview->ppViewer1->setHighlights({});
    m_preview->ppViewer1->setFocus(Qt::OtherFocusReason);
}

void TPreviewExtras::Pesquisar()
{
    const auto Documento = m_preview->ppViewer1->document();
    m_ocorrencias = Documento ? vorne::report::findInDocument(E_Pesquisa->text(), *Documento)
                              : std::vector<vorne::report::SearchMatch>();
    // The first match at or after the page in view.
    m_atual = m_ocorrencias.empty() ? -1 : 0;
    for (size_t i = 0; i < m_ocorrencias.size(); ++i) {
        if (m_ocorrencias[i].page >= m_preview->ppViewer1->currentPage() - 1) {
            m_atual = int(i);
            break;
        }
    }
    MostrarAtual();
}

void TPreviewExtras::Proxima()
{
    if (m_ocorrencias.empty())
        return;
    m_atual = (m_atual + 1) % int(m_ocorrencias.size());
    MostrarAtual();
}

void TPreviewExtras::Anterior()
{
    if (m_ocorrencias.empty())
        return;
    m_atual = (m_atual - 1 + int(m_ocorrencias.size())) % int(m_ocorrencias.size());
    MostrarAtual();
}

void TPreviewExtras::MostrarAtual()
{
    vorne::report::ReportViewer *Viewer = m_preview->ppViewer1;
    if (m_atual >= 0) {
        L_Ocorrencias->setText(QStringLiteral("%1 de %2").arg(m_atual + 1).arg(m_ocorrencias.size()));
        Viewer->gotoPage(m_ocorrencias[size_t(m_atual)].page + 1);
    } else {
        L_Ocorrencias->setText(E_Pesquisa->text().trimmed().isEmpty() ? QString()
                                                                       : QStringLiteral("Nenhuma ocorrência"));
    }
    Viewer->setHighlights(m_ocorrencias, m_atual);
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
    if (QFileInfo(Arquivo).suffix().isEmpty())
        Arquivo += QStringLiteral(".xlsx");
    // The pipeline is the one the pages are made from: every page first, then its rows.
    Viewer->generateAll();
    vorne::report_export::PipelineRows Linhas(*Relatorio->dataPipeline(), SugestaoCompra);
    if (QFileInfo(Arquivo).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        QFile Saida(Arquivo);
        if (!Saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw vorne::Exception(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(Arquivo, Saida.errorString()));
        vorne::report_export::writeCsv(Linhas, Saida);
    } else {
        vorne::report_export::writeXlsx(Linhas, Arquivo);
    }
}

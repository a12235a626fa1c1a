/*
 * Gives the user a main window whose menus open the plug-in's report, open archived reports and
 * set up simulated failures. Report failures come back as exceptions and meet in one place, which
 * words them for the user through a replaceable function. The simulation menu depends on a
 * function supplied from outside and stays hidden without it. Closing is announced by a signal,
 * and a separate helper loads Qt's own translations for a language number.
 */
#include "host/hostwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTranslator>

#include "host/archivewindow.h"
#include "host/pluginmodule.h"
#include "platform/core/exception.h"
#include "platform/report_engine/output.h"

HostWindow::HostWindow(PluginModule &plugin, const QString &session, QWidget *parent)
    : QMainWindow(parent), m_plugin(plugin)
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("Vorne ERP — Estoque"));
    resize(640, 400);

    QMenu *arquivo = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    QAction *abrir = arquivo->addAction(QStringLiteral("Abrir relatório &arquivado..."));
    abrir->setObjectName(QStringLiteral("actionAbrirArquivo"));
    connect(abrir, &QAction::triggered, this, &HostWindow::openArchive);
    arquivo->addSeparator();
    QAction *sair = arquivo->addAction(QStringLiteral("&Sair"));
    sair->setObjectName(QStringLiteral("actionSair"));
    sair->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Leaves through close(), so the menu entry and the window's own close button both reach
    // closeEvent.
    connect(sair, &QAction::triggered, this, &QWidget::close);

    QMenu *relatorios = menuBar()->addMenu(QStringLiteral("&Relatórios"));
    QAction *modal = relatorios->addAction(QStringLiteral("Estoque &mínimo/máximo..."));
    modal->setObjectName(QStringLiteral("actionRelatorioModal"));
    connect(modal, &QAction::triggered, this, [this] { openReport(true); });
    QAction *naoModal = relatorios->addAction(QStringLiteral("Estoque mínimo/máximo (&janela independente)"));
    naoModal->setObjectName(QStringLiteral("actionRelatorioNaoModal"));
    connect(naoModal, &QAction::triggered, this, [this] { openReport(false); });

    // Lets a person see the plug-in's error dialog and its accounting inconsistency list.
    m_simulacoes = menuBar()->addMenu(QStringLiteral("&Simulações"));
    m_simulacoes->setObjectName(QStringLiteral("menuSimulacoes"));
    QAction *contabil = m_simulacoes->addAction(QStringLiteral("Falha na &contabilização on-line..."));
    contabil->setObjectName(QStringLiteral("actionFalhaContabil"));
    connect(contabil, &QAction::triggered, this, [this] { simulateFailure(QStringLiteral("CTB_ONLINE")); });
    QAction *banco = m_simulacoes->addAction(QStringLiteral("&Erro de banco de dados..."));
    banco->setObjectName(QStringLiteral("actionErroBanco"));
    connect(banco, &QAction::triggered, this, [this] { simulateFailure(QStringLiteral("BANCO")); });
    // The entries call m_arm, which has to be supplied first; setFailureArming makes the menu
    // visible. The menu's action is what stands in the menu bar, so that is what gets hidden.
    m_simulacoes->menuAction()->setVisible(false);

    auto *texto = new QLabel(QStringLiteral(
        "<h3>Vorne ERP</h3><p>Este programa faz o papel do ERP: abriu a sessão do banco, "
        "entregou-a ao plug-in de estoque e oferece o relatório no menu <b>Relatórios</b>.</p>"
        "<p>A opção com \"...\" abre o relatório como janela modal; a outra abre uma janela "
        "independente.</p><p>O menu <b>Simulações</b> faz a próxima consulta do relatório ao banco "
        "falhar (contabilização on-line ou erro comum), para ver as mensagens do plug-in.</p>"
        "<p><b>Arquivo › Abrir relatório arquivado...</b> mostra um relatório gravado em arquivo (.raf).</p>"), this);
    texto->setWordWrap(true);
    texto->setMargin(16);
    texto->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    setCentralWidget(texto);
    statusBar()->showMessage(session);
}

void HostWindow::openReport(bool modal)
{
    // The plug-in raises its failures to the host, as the ERP expects; the host reports them.
    try {
        // An Abort ends the attempt without a message. Its handler stands before the general one
        // because handlers are tried in order, and the general one shows a dialog.
        m_plugin.report(modal);
    } catch (const vorne::Abort &) {
    } catch (const std::exception &e) {
        showFailure(e);
    }
}

void HostWindow::openArchive()
{
    // The last argument, false, asks for an existing file to open. An empty result means that the
    // user cancelled.
    const QString file = ArchiveWindow::chooseFile(this, QStringLiteral("Abrir relatório arquivado"),
                                                   vorne::report::documentsFolder(),
                                                   QStringLiteral("Arquivo de relatório (*.raf)"), false);
    if (file.isEmpty())
        return;
    try {
        // A window of its own that goes with the host's.
        ArchiveWindow::open(file, this)->show();
    } catch (const std::exception &e) {
        // The message is shown as it came, without m_wording: reading an archive does not involve
        // the database.
        QMessageBox::critical(this, windowTitle(), vorne::messageOf(e));
    }
}

// A failure in the ERP's words, as the plug-in's error dialog shows it (a busy database or a
// cancelled statement in Portuguese); the raw text in the details.
void HostWindow::showFailure(const std::exception &e)
{
    const QString raw = vorne::messageOf(e);
    // Without a wording function the raw text is shown. The details are added only when the
    // wording differs, so the same text never appears twice in one dialog.
    QMessageBox box(QMessageBox::Critical, windowTitle(), m_wording ? m_wording(raw) : raw, QMessageBox::Ok, this);
    if (box.text() != raw)
        box.setDetailedText(raw);
    box.exec();
}

// An empty function hides the menu again, so visibility always matches whether m_arm can be
// called.
void HostWindow::setFailureArming(std::function<void(const QString &)> arm)
{
    m_arm = std::move(arm);
    m_simulacoes->menuAction()->setVisible(bool(m_arm));
}

// Arms the failure first, then explains it, and only then opens the report. If arming fails, the
// error is shown and the method stops, because the explanation would promise a failure that was
// never set up. The kind is passed to m_arm as it is, for instance BANCO from the database entry.
void HostWindow::simulateFailure(const QString &kind)
{
    try {
        m_arm(kind);
    } catch (const std::exception &e) {
        showFailure(e);
        return;
    }
    QMessageBox::information(this, windowTitle(), QStringLiteral(
        "A próxima consulta do relatório ao banco vai falhar. Abra o relatório e clique em "
        "Visualiza ou Imprime para ver como o plug-in trata a falha."));
    // Opened as the independent window, so the host window is not blocked by a modal one.
    openReport(false);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first, because only then is it known whether the close was
    // accepted. The signal goes out from inside the handler, while the window object still exists.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// Language 1 loads qtbase_pt_BR and 2 loads qtbase_es; with any other number, or when the file
// cannot be loaded, the result is null and Qt's built-in texts remain. The caller must check for
// null, install the translator and keep it alive while it is in use, since destroying it removes
// it from the application.
std::unique_ptr<QTranslator> qtTranslator(int language)
{
    const QString name = language == 1 ? QStringLiteral("qtbase_pt_BR")
        : language == 2                ? QStringLiteral("qtbase_es")
                                       : QString();
    if (name.isEmpty())
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return translator;
}

#include "forms/U_Erro.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRadialGradient>
#include <QScrollBar>

#include "forms/U_Global_Form5.h"
#include "forms/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/core/exception.h"
#include "platform/data_access/query.h"
#include "platform/data_access/savepoint.h"
#include "platform/widgets/application.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"

TF_Erro *F_Erro = nullptr;

namespace {

const QString Conexao = QStringLiteral("Data_Base");
const QColor Marinho(0, 0, 128);

// The dialog's background: white, with a navy band down the left side that frames the
// icon's column, a thin navy border (the window has no frame of its own) and a light rule
// between the message and the button.
QPixmap desenharFundo()
{
    QPixmap fundo(479, 209);
    fundo.fill(Qt::white);
    QPainter p(&fundo);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient faixa(0, 0, 0, 209);
    faixa.setColorAt(0.0, QColor(12, 36, 97));
    faixa.setColorAt(1.0, QColor(58, 96, 168));
    p.fillRect(QRect(0, 0, 146, 209), faixa);
    // Soft diagonal strokes on the band.
    p.setClipRect(QRect(0, 0, 146, 209));
    p.setPen(QPen(QColor(255, 255, 255, 28), 10));
    for (int x = -209; x < 146; x += 34)
        p.drawLine(QPointF(x, 209), QPointF(x + 209, 0));
    p.setClipping(false);
    p.fillRect(QRect(146, 0, 1, 209), QColor(200, 210, 230));

    p.setPen(QPen(QColor(210, 215, 225), 1));
    p.drawLine(QPointF(159, 164.5), QPointF(464, 164.5));

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(12, 36, 97), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 478, 207);
    return fundo;
}

// The dialog's icon: a red disc with a white exclamation mark.
QPixmap desenharIcone()
{
    QPixmap icone(48, 49);
    icone.fill(Qt::transparent);
    QPainter p(&icone);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient disco(QPointF(18, 16), 30);
    disco.setColorAt(0.0, QColor(240, 96, 88));
    disco.setColorAt(1.0, QColor(168, 20, 24));
    p.setPen(QPen(QColor(120, 10, 14), 1.5));
    p.setBrush(disco);
    p.drawEllipse(QRectF(2, 2.5, 44, 44));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath traco;
    traco.moveTo(20.5, 11);
    traco.lineTo(27.5, 11);
    traco.lineTo(26, 31);
    traco.lineTo(22, 31);
    traco.closeSubpath();
    p.drawPath(traco);
    p.drawEllipse(QRectF(20.5, 34, 7, 7));
    return icone;
}

// Each entry followed by CR LF.
QString juntarLinhas(const QStringList &linhas)
{
    QString texto;
    for (const QString &linha : linhas)
        texto += linha + QStringLiteral("\r\n");
    return texto;
}

void executar(const QString &bloco)
{
    vorne::db::Query q(Conexao);
    q.setText(bloco);
    q.execute();
}

} // namespace

TF_Erro::TF_Erro(QWidget *parent)
    : vorne::ui::Form(parent),
      Image1(new QLabel(this)),
      Image2(new QLabel(this)),
      Memo1(new QPlainTextEdit(this)),
      SpeedButton1(new vorne::ui::ToolButton(QStringLiteral("&OK"), this)),
      PopupMenu1(nullptr),
      Copiarinformaestcnicas1(nullptr),
      Fechar1(nullptr)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    // No border and no title bar.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(479, 208);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    QFont fonte(QStringLiteral("MS Sans Serif"));
    fonte.setStyleHint(QFont::SansSerif);
    fonte.setPointSize(8);
    setFont(fonte);

    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(desenharFundo());
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(desenharIcone());
    Image2->setAlignment(Qt::AlignCenter);

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    // Read-only, yet it takes the focus and lets the text be selected.
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setFocusPolicy(Qt::StrongFocus);
    // A long message scrolls rather than being cut at the box's edge.
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette pm = Memo1->palette();
    pm.setColor(QPalette::Text, Marinho);
    pm.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(pm);

    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    EstiloBotaoBarra(SpeedButton1, QSize(100, 25));
    SpeedButton1->move(270, 169);
    SpeedButton1->setCursor(Qt::PointingHandCursor);

    PopupMenu1 = new vorne::ui::ContextMenu(Memo1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addItem(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addItem(QStringLiteral("Fechar"), QKeySequence(Qt::Key_Return));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));

    vorne::ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this,
                              [this] { SpeedButton1Click(SpeedButton1); });
    vorne::ui::connectGuarded(Copiarinformaestcnicas1, &QAction::triggered, this,
                              [this] { Copiarinformaestcnicas1Click(Copiarinformaestcnicas1); });
    vorne::ui::connectGuarded(Fechar1, &QAction::triggered, this,
                              [this] { SpeedButton1Click(Fechar1); });

    // The memo is first in tab order: it has the focus while the dialog is shown.
    setFocusProxy(Memo1);
    Memo1->setFocus();
}

void TF_Erro::showEvent(QShowEvent *event)
{
    CentralizarNaTela(this);
    vorne::ui::Form::showEvent(event);
}

void TF_Erro::DefinirTextoMemo1(const QString &texto)
{
    QString linhas = texto;
    linhas.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    linhas.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Memo1->setPlainText(linhas);
    Memo1->verticalScrollBar()->setValue(0);
    // Kept as given (CR LF) rather than read back from the widget, which would turn
    // non-breaking spaces into spaces.
    m_textoMemo = linhas;
    m_textoMemo.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TF_Erro::Translate(QObject *Sender, const std::exception &E)
{
    Q_UNUSED(Sender);
    const QString mensagem = vorne::messageOf(E);
    if (mensagem.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive)) {
        TratarFalhaContabil();
        return;
    }

    sMensagemTecnica = mensagem;
    QString texto;
    try {
        vorne::db::Query q(Conexao);
        q.setText(QStringLiteral("select vorne.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        q.setParamText(QStringLiteral("1"), mensagem);
        q.open();
        texto = q.field(QStringLiteral("mensagem")).asString();
    } catch (const vorne::Exception &) {
        // The database cannot give the wording (unreachable, connection lost): the user
        // still learns that the action failed, and the technical text stays copyable.
        texto = mensagem;
    }
    DefinirTextoMemo1(texto);
    Memo1->setFocus();
    showModal();
}

void TF_Erro::TratarFalhaContabil()
{
    // Recording is one unit: a failure half-way leaves none of the rows it wrote. The unit
    // ends before the list is shown, so no transaction stays open while the user reads it.
    {
        vorne::db::Savepoint gravacao(Conexao);
        executar(QStringLiteral("BEGIN") + QStringLiteral("  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                 + QStringLiteral("END;"));
        gravacao.release();
    }

    // The clean-up runs whatever happens while the list is created and shown; a failure
    // there goes on after it.
    std::exception_ptr falha;
    TF_ProcessarContabilizacaoInconsistencia *janela = nullptr;
    try {
        janela = new TF_ProcessarContabilizacaoInconsistencia();
        if (vorne::ui::Application *aplicacao = vorne::ui::Application::instance())
            aplicacao->own(janela);
        F_ProcessarContabilizacaoInconsistencia = janela;
        janela->Q_Inconsistencia.close();
        janela->AbrirInconsistencias();
        if (!janela->Q_Inconsistencia.isEmpty())
            janela->showModal();
    } catch (...) {
        falha = std::current_exception();
    }
    if (janela) {
        if (F_ProcessarContabilizacaoInconsistencia == janela)
            F_ProcessarContabilizacaoInconsistencia = nullptr;
        janela->hide();
        // Freed once the pending window messages have been handled.
        janela->deleteLater();
    }
    // The clean-up is one unit as well: the table is emptied entirely or not at all.
    {
        vorne::db::Savepoint limpeza(Conexao);
        executar(QStringLiteral("BEGIN") + QStringLiteral("  VORNE_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                 + QStringLiteral("  DELETE VORNE_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
        limpeza.release();
    }
    if (falha)
        std::rethrow_exception(falha);
}

void TF_Erro::SpeedButton1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    setModalResult(vorne::ui::ModalResult::Ok);
}

void TF_Erro::Copiarinformaestcnicas1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString texto = juntarLinhas({QStringLiteral("****** Mensagem Exibida ******"), m_textoMemo,
                                        QString(), QStringLiteral("****** Mensagem Técnica ******"),
                                        sMensagemTecnica});
    QGuiApplication::clipboard()->setText(texto);
}

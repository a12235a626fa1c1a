/*
 * Builds a report preview window in code and ties its controls to one report viewer, which holds
 * the current page. Execute gives the viewer the report and blocks in the modal show, during which
 * the focus reaching the page box starts generation. Buttons, keys and the box move the viewer,
 * whose page and status signals write back to the box and the status label. Saving and mailing
 * both finish generation first, and closing the window stops it.
 */
#include "forms/f_preview.h"
#include "forms/f_preview_extras.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "forms/numedit.h"
#include "platform/core/format.h"
#include "platform/core/exception.h"
#include "platform/report_engine/archive.h"
#include "platform/report_engine/email.h"
#include "platform/report_engine/report_viewer.h"
#include "platform/widgets/contextmenu.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/toolbar.h"
#include "platform/widgets/waitcursor.h"

TF_Preview *F_Preview = nullptr;

namespace {

using vorne::report::ReportViewer;
using vorne::ui::connectGuarded;

const QColor Navy(0, 0, 128);

// GlyphIcon has a case for each of these values. A new value without its own case would give a
// fully transparent icon, because the pixmap starts out empty.
enum class Glyph { First, Prior, Next, Last, Exit, Printer, Archive, Mail };

// Small drawn images for the buttons, so the window needs no image files.
QIcon GlyphIcon(Glyph Kind, int Size)
{
    // Shapes are placed as fractions of Size, so the same drawing serves the 24-pixel tool buttons
    // and the 16-pixel page buttons. At 24, the bar of First starts at x = 4.8 and is 14.4 high.
    QPixmap Pixmap(Size, Size);
    Pixmap.fill(Qt::transparent);
    QPainter P(&Pixmap);
    P.setRenderHint(QPainter::Antialiasing);
    const qreal S = Size;
    // Left and Right are the horizontal limits, and PointsLeft only picks which of them is the
    // tip. For Prior at 16 pixels they are 4 and 11.2: the tip lies at (4, 8) and the base runs
    // from (11.2, 3.2) to (11.2, 12.8).
    auto Triangle = [&](qreal Left, qreal Right, bool PointsLeft) {
        QPainterPath Path;
        const qreal Tip = PointsLeft ? Left : Right;
        const qreal Base = PointsLeft ? Right : Left;
        Path.moveTo(Tip, S / 2);
        Path.lineTo(Base, S * 0.2);
        Path.lineTo(Base, S * 0.8);
        Path.closeSubpath();
        P.fillPath(Path, Navy);
    };
    switch (Kind) {
    case Glyph::First:
        P.fillRect(QRectF(S * 0.2, S * 0.2, S * 0.12, S * 0.6), Navy);
        Triangle(S * 0.35, S * 0.8, true);
        break;
    case Glyph::Prior:
        Triangle(S * 0.25, S * 0.7, true);
        break;
    case Glyph::Next:
        Triangle(S * 0.3, S * 0.75, false);
        break;
    case Glyph::Last:
        Triangle(S * 0.2, S * 0.65, false);
        P.fillRect(QRectF(S * 0.68, S * 0.2, S * 0.12, S * 0.6), Navy);
        break;
    case Glyph::Exit:
        P.setPen(QPen(QColor(160, 0, 0), S * 0.12, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(S * 0.25, S * 0.25), QPointF(S * 0.75, S * 0.75));
        P.drawLine(QPointF(S * 0.75, S * 0.25), QPointF(S * 0.25, S * 0.75));
        break;
    case Glyph::Printer:
        P.setPen(QPen(Qt::black, 1));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(S * 0.28, S * 0.1, S * 0.44, S * 0.3));   // paper in
        P.setBrush(QColor(128, 128, 128));
        P.drawRect(QRectF(S * 0.1, S * 0.38, S * 0.8, S * 0.34));   // body
        P.setBrush(Qt::white);
        P.drawRect(QRectF(S * 0.28, S * 0.6, S * 0.44, S * 0.3));   // paper out
        break;
    case Glyph::Archive:
        P.setPen(QPen(Navy, 1));
        P.setBrush(QColor(200, 200, 220));
        P.drawRect(QRectF(S * 0.15, S * 0.15, S * 0.7, S * 0.7));   // the box
        P.setBrush(Qt::white);
        P.drawRect(QRectF(S * 0.3, S * 0.15, S * 0.4, S * 0.25));   // its label
        P.fillRect(QRectF(S * 0.3, S * 0.55, S * 0.4, S * 0.3), Navy);
        break;
    case Glyph::Mail:
        P.setPen(QPen(Navy, 1.5));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(S * 0.1, S * 0.25, S * 0.8, S * 0.5));   // envelope
        P.drawLine(QPointF(S * 0.1, S * 0.25), QPointF(S * 0.5, S * 0.55));
        P.drawLine(QPointF(S * 0.9, S * 0.25), QPointF(S * 0.5, S * 0.55));
        break;
    }
    return QIcon(Pixmap);
}

QLabel *GroupCaption(const QString &Caption, QWidget *Parent)
{
    auto *Label = new QLabel(Caption, Parent);
    QPalette Palette = Label->palette();
    Palette.setColor(QPalette::WindowText, Navy);
    Label->setPalette(Palette);
    return Label;
}

QFrame *LoweredPanel(QSize Size, QWidget *Parent)
{
    auto *Panel = new QFrame(Parent);
    Panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Panel->setFixedSize(Size);
    return Panel;
}

} // namespace

TF_Preview::TF_Preview(QWidget *Owner) : vorne::ui::Form(Owner)
{
    setWindowTitle(QStringLiteral("Visualização"));
    // The window was laid out for an 8-point interface font.
    QFont FormFont = font();
    FormFont.setPointSize(8);
    setFont(FormFont);

    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    // Tool bar: exit, print, then the page and zoom groups.
    ToolBar1 = new vorne::ui::ToolBar(this);
    ToolBar1->setFixedHeight(55);
    // Each call also appends its button to the bar, so the order of the calls below is the order
    // on screen.
    auto MakeBigButton = [this](const QString &Caption, const QString &Hint, Glyph Kind) {
        auto *Button = new vorne::ui::ToolButton(Caption, ToolBar1);
        Button->setHint(Hint);
        Button->setFixedSize(65, 50);
        Button->setIcon(GlyphIcon(Kind, 24));
        Button->setIconSize(QSize(24, 24));
        Button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        ToolBar1->addWidget(Button);
        return Button;
    };
    B_Sair = MakeBigButton(QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"), Glyph::Exit);
    B_Imprime = MakeBigButton(QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"),
                              Glyph::Printer);
    B_Arquivo = MakeBigButton(QStringLiteral("&Arquivo"),
                              QStringLiteral("Guardar as páginas num arquivo de relatório"), Glyph::Archive);
    B_Email = MakeBigButton(QStringLiteral("&E-mail"),
                            QStringLiteral("Enviar o relatório em PDF pelo programa de e-mail"), Glyph::Mail);
    ToolBar1->addSeparator(8); // ToolButton7

    auto *Panel4 = new QWidget(ToolBar1);
    Panel4->setFixedSize(543, 50);
    auto *Panel4Layout = new QHBoxLayout(Panel4);
    Panel4Layout->setContentsMargins(0, 0, 0, 1);
    Panel4Layout->setSpacing(2);
    ToolBar1->addWidget(Panel4);

    QFrame *Panel2 = LoweredPanel(QSize(155, 49), Panel4);
    auto *Panel2Layout = new QVBoxLayout(Panel2);
    Panel2Layout->setContentsMargins(4, 2, 4, 2);
    Panel2Layout->setSpacing(1);
    Panel2Layout->addWidget(GroupCaption(QStringLiteral("Paginação"), Panel2));
    auto *PageRow = new QHBoxLayout;
    PageRow->setSpacing(0);
    Panel2Layout->addLayout(PageRow);
    auto MakePageButton = [Panel2, PageRow](const QString &Hint, Glyph Kind) {
        auto *Button = new vorne::ui::ToolButton(QString(), Panel2);
        Button->setHint(Hint);
        Button->setFixedSize(25, 25);
        Button->setIcon(GlyphIcon(Kind, 16));
        Button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        PageRow->addWidget(Button);
        return Button;
    };
    SpeedButton3 = MakePageButton(QStringLiteral("Primeira página"), Glyph::First);
    SpeedButton4 = MakePageButton(QStringLiteral("Página anterior"), Glyph::Prior);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedSize(34, 24);
    NumEdit1->SetAlignment(TNumEdit::taCenter);
    NumEdit1->SetDecimals(0);
    NumEdit1->SetShowSeparator(true);
    NumEdit1->SetValue(1);
    QFont PageFont = NumEdit1->font();
    PageFont.setBold(true);
    PageFont.setPixelSize(13);
    NumEdit1->setFont(PageFont);
    // Added between the second and third pairs of calls' buttons in the row, which leaves the box
    // in the middle: first, previous, box, next, last.
    PageRow->addWidget(NumEdit1);
    SpeedButton5 = MakePageButton(QStringLiteral("Próxima página"), Glyph::Next);
    SpeedButton6 = MakePageButton(QStringLiteral("Última página"), Glyph::Last);
    Panel4Layout->addWidget(Panel2);

    QFrame *Panel3 = LoweredPanel(QSize(138, 49), Panel4);
    auto *Panel3Layout = new QVBoxLayout(Panel3);
    Panel3Layout->setContentsMargins(4, 2, 4, 2);
    Panel3Layout->setSpacing(1);
    Panel3Layout->addWidget(GroupCaption(QStringLiteral("Zoom"), Panel3));
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setEditable(false);
    AdrockComboBox1->setFixedWidth(124);
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // AdrockComboBox1Change works from these texts, not from their positions. The first three must
    // match the strings compared there, and any other entry must be a whole number with a percent
    // sign, or its conversion to a number fails. The page-width entry must stay first, since
    // FormShow selects index 0.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"),
                               QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                               QStringLiteral("100%"), QStringLiteral("150%")});
    Panel3Layout->addWidget(AdrockComboBox1);
    Panel4Layout->addWidget(Panel3);
    // The two groups take 155 and 138 of the panel's 543 pixels; the stretch absorbs the rest and
    // keeps both at the left.
    Panel4Layout->addStretch(1);

    Layout->addWidget(ToolBar1);
    auto *ToolBarEdge = new QFrame(this);
    ToolBarEdge->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    Layout->addWidget(ToolBarEdge);

    ppViewer1 = new ReportViewer(this);
    ppViewer1->setBackgroundColor(palette().color(QPalette::Dark));
    ppViewer1->setPageColor(palette().color(QPalette::Base));
    ppViewer1->setPageSpacing(30);
    // The same zoom as entry 0 of the list, so the list and the viewer agree when a new window
    // opens.
    ppViewer1->setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
    // The keys of the page box drive the viewer; the viewer itself never takes the focus.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    // The viewer reports an error as a stored exception. Rethrowing it inside runGuarded makes it
    // a live exception again at a point where the guard can deal with it, instead of letting it
    // leave the callback.
    ppViewer1->setErrorHandler([](std::exception_ptr Error) {
        vorne::ui::runGuarded([&] { std::rethrow_exception(Error); });
    });
    Layout->addWidget(ppViewer1, 1);

    auto *Panel1 = new QWidget(this);
    Panel1->setFixedHeight(15);
    auto *Panel1Layout = new QHBoxLayout(Panel1);
    Panel1Layout->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    QFont StatusFont = L_Status->font();
    StatusFont.setBold(true);
    L_Status->setFont(StatusFont);
    QPalette StatusPalette = L_Status->palette();
    StatusPalette.setColor(QPalette::WindowText, Qt::black);
    L_Status->setPalette(StatusPalette);
    Panel1Layout->addWidget(L_Status, 1);
    Layout->addWidget(Panel1);

    PopupMenu1 = new vorne::ui::ContextMenu(this);
    Imprime1 = PopupMenu1->addItem(QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Irparapgina1 = PopupMenu1->addItem(QStringLiteral("Ir para página ..."),
                                       QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addItem(QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = PopupMenu1->addItem(QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));

    // The page box comes first in the tab order: it has the focus when the window opens.
    setTabOrder(NumEdit1, AdrockComboBox1);
    // The window is not shown yet, so this only records which child receives the focus once the
    // window becomes active. The focus event that starts generation therefore comes later, when
    // the connections below exist.
    NumEdit1->setFocus();

    connectGuarded(NumEdit1, &TNumEdit::Enter, this, &TF_Preview::NumEdit1Enter);
    connectGuarded(NumEdit1, &TNumEdit::Exit, this, &TF_Preview::NumEdit1Exit);
    connectGuarded(NumEdit1, &TNumEdit::KeyDown, this, &TF_Preview::NumEdit1KeyDown);
    connectGuarded(SpeedButton3, &QToolButton::clicked, this, &TF_Preview::SpeedButton3Click);
    connectGuarded(SpeedButton4, &QToolButton::clicked, this, &TF_Preview::SpeedButton4Click);
    connectGuarded(SpeedButton5, &QToolButton::clicked, this, &TF_Preview::SpeedButton5Click);
    connectGuarded(SpeedButton6, &QToolButton::clicked, this, &TF_Preview::SpeedButton6Click);
    // Qt emits activated for a choice made by the user, even of the entry already selected, but
    // not when code sets the index.
    connectGuarded(AdrockComboBox1, &QComboBox::activated, this,
                   &TF_Preview::AdrockComboBox1Change);
    connectGuarded(ppViewer1, &ReportViewer::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    connectGuarded(ppViewer1, &ReportViewer::statusChanged, this,
                   &TF_Preview::ppViewer1StatusChange);
    connectGuarded(B_Imprime, &QToolButton::clicked, this, &TF_Preview::B_ImprimeClick);
    connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_Preview::B_SairClick);
    connectGuarded(B_Arquivo, &QToolButton::clicked, this, &TF_Preview::B_ArquivoClick);
    connectGuarded(B_Email, &QToolButton::clicked, this, &TF_Preview::B_EmailClick);
    connectGuarded(Imprime1, &QAction::triggered, this, &TF_Preview::Imprime1Click);
    connectGuarded(Irparapgina1, &QAction::triggered, this, &TF_Preview::Irparapgina1Click);
    connectGuarded(Zoom1, &QAction::triggered, this, &TF_Preview::Zoom1Click);
    connectGuarded(Sair1, &QAction::triggered, this, &TF_Preview::Sair1Click);

    // Built last, so that every widget created above can already be reached through the pointer it
    // receives.
    Extras = new TPreviewExtras(this);
}

TF_Preview::~TF_Preview()
{
    // The pointer may already be cleared or refer to another preview. Only the window it still
    // names resets it, so destroying an older preview does not hide a newer one.
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::Execute(vorne::report::Report *Report)
{
    // The report must be in place before showModal, because generation starts from a focus event
    // handled inside that call.
    ppViewer1->setReport(Report);
    setWindowState(windowState() | Qt::WindowMaximized);
    showModal();
    // The caller may free the report as soon as this returns: stop using it now.
    ppViewer1->setReport(nullptr);
}

void TF_Preview::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first and may leave it refused. In that case the window
    // stays open and the report goes on being made.
    vorne::ui::Form::closeEvent(event);
    if (event->isAccepted())
        ppViewer1->stopGeneration();
}

void TF_Preview::formShow()
{
    FormShow();
}

void TF_Preview::FormShow()
{
    // Clearing the flag lets the next entry into the page box generate the report for this
    // showing.
    Executed = false;
    const QSignalBlocker Blocker(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

// The page box is first in the tab order, so this runs as the window opens: the report is
// generated then, once per showing.
void TF_Preview::NumEdit1Enter(QObject *)
{
    // The box gets the focus again after a zoom choice or Ctrl+G, and the flag keeps those later
    // entries from generating a second time. It is set only after generate() returns, so an
    // exception from there leaves it false and the next entry tries again.
    if (!Executed) {
        ppViewer1->generate();
        Executed = true;
    }
}

void TF_Preview::NumEdit1Exit(QObject *)
{
    // Runs when the box is left and also on Enter. The value passes through text to become an int:
    // 9 gives the text 9, then the number 9. In a finished report of five pages the viewer then
    // stays on page 5 with nothing pending, and as 9 differs from 5 the box is set back to 5.
    const int Page = vorne::strToInt(vorne::floatToStr(NumEdit1->Value()));
    ppViewer1->gotoPage(Page);
    // A number past the last page leaves the viewer on the last one without a page change:
    // the box must still show the page in view. A page still being made keeps its number
    // in the box until the viewer goes there.
    if (ppViewer1->pendingPage() == 0 && NumEdit1->Value() != ppViewer1->currentPage())
        ppViewer1PageChange();
}

void TF_Preview::NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    // These keys are pressed in the page box but move the viewer's scroll bars, since the viewer
    // takes no focus. Key arrives by reference and is not changed in any branch.
    QScrollBar *Vertical = ppViewer1->verticalScrollBar();
    QScrollBar *Horizontal = ppViewer1->horizontalScrollBar();
    // Qt adds KeypadModifier to keys of the numeric pad, and masking it out lets Ctrl+Home work
    // there too. Ctrl+Shift+Home does not count as Ctrl alone, so it scrolls to the top of the
    // current page.
    const bool CtrlAlone = (Shift & ~Qt::KeypadModifier) == Qt::ControlModifier;

    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Goes to the typed page while the focus stays in the box.
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        // Scrolls up within the page first and asks for the previous page only from the very top.
        // The scroll bar limits the value to its range: at 30 with a single step of 20, the target
        // of -170 becomes 0, and it takes another press to turn the page.
        if (Vertical->value() != 0) {
            Vertical->setValue(Vertical->value() - 10 * Vertical->singleStep());
        } else {
            // At the top of the first page there is no previous page to show the end of.
            const int Before = ppViewer1->currentPage();
            ppViewer1->priorPage();
            // After a real page change the view jumps to the foot of the new page, so that reading
            // upwards continues where it left off.
            if (ppViewer1->currentPage() != Before)
                Vertical->setValue(Vertical->maximum());
        }
        break;
    case Qt::Key_PageDown:
        // The mirror of Page Up: the page turns only from the bottom. A page that fits entirely in
        // view has a maximum of 0, equal to its value, so one press turns it at once. If nextPage
        // leaves the page as it was, the scroll position is kept.
        if (Vertical->value() == Vertical->maximum()) {
            const int Before = ppViewer1->currentPage();
            ppViewer1->nextPage();
            if (ppViewer1->currentPage() != Before)
                Vertical->setValue(0);
        } else {
            Vertical->setValue(Vertical->value() + 10 * Vertical->singleStep());
        }
        break;
    case Qt::Key_End:
        // With Ctrl the key goes to the end of the report; otherwise it goes to the bottom of the
        // page in view. Home works the same way towards the start.
        if (CtrlAlone)
            ppViewer1->lastPage();
        else
            Vertical->setValue(Vertical->maximum());
        break;
    case Qt::Key_Home:
        if (CtrlAlone)
            ppViewer1->firstPage();
        else
            Vertical->setValue(0);
        break;
    // The arrow keys move a bar by one single step and stop at its limits. Unlike Page Up and Page
    // Down, they do not ask the viewer for another page.
    case Qt::Key_Left:
        Horizontal->setValue(Horizontal->value() - Horizontal->singleStep());
        break;
    case Qt::Key_Right:
        Horizontal->setValue(Horizontal->value() + Horizontal->singleStep());
        break;
    case Qt::Key_Up:
        Vertical->setValue(Vertical->value() - Vertical->singleStep());
        break;
    case Qt::Key_Down:
        Vertical->setValue(Vertical->value() + Vertical->singleStep());
        break;
    default:
        break;
    }
}

void TF_Preview::SpeedButton3Click()
{
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click()
{
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click()
{
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click()
{
    ppViewer1->lastPage();
}

void TF_Preview::AdrockComboBox1Change()
{
    const QString Item = AdrockComboBox1->currentText();
    if (Item == u"Largura da Página") {
        ppViewer1->setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
    } else if (Item == u"Página Inteira") {
        ppViewer1->setZoomSetting(ReportViewer::ZoomSetting::WholePage);
    } else if (Item == u"Tamanho Normal") {
        ppViewer1->setZoomPercentage(100);
    } else {
        // An entry such as 75% loses its sign and becomes the number 75.
        QString Percent = Item;
        Percent.remove(QLatin1Char('%'));
        ppViewer1->setZoomPercentage(vorne::strToInt(Percent));
    }
    // Returning the focus to the page box lets the keys drive the viewer again straight after a
    // zoom choice.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Called by the viewer's signal, and directly by NumEdit1Exit when the viewer did not move and so
// sends no signal to correct the box.
void TF_Preview::ppViewer1PageChange()
{
    NumEdit1->SetValue(ppViewer1->currentPage());
}

void TF_Preview::ppViewer1StatusChange()
{
    L_Status->setText(ppViewer1->statusText());
}

void TF_Preview::B_ImprimeClick()
{
    ppViewer1->print();
}

// One chooser shared by all preview windows. It starts empty, and B_ArquivoClick tests it before
// the call because calling an empty std::function throws.
std::function<QString(QWidget *, const QString &)> TF_Preview::EscolherArquivo;

// Every page is needed for an archive or an e-mail: generation finishes first ("Cancelar"
// there gives up the archive or the message, silently).
const vorne::report::ReportDocument &TF_Preview::DocumentoCompleto()
{
    // Abort leaves the calling handler at this point, so neither the archive nor the message is
    // started from a partial set of pages.
    if (!ppViewer1->generateAllShowingProgress())
        throw vorne::Abort();
    const std::shared_ptr<const vorne::report::ReportDocument> Documento = ppViewer1->document();
    if (!Documento)
        throw vorne::Exception(QStringLiteral("Não há relatório para guardar"));
    // The local shared_ptr is released on return, so the reference is valid only while another
    // owner keeps the document alive. Use it at once within the handler and do not store it.
    return *Documento;
}

void TF_Preview::B_ArquivoClick()
{
    // The file is chosen before the remaining pages are generated, so cancelling the dialog costs
    // no waiting.
    const QString Sugerido = vorne::report::defaultArchiveFileName();
    QString Arquivo;
    if (EscolherArquivo) {
        Arquivo = EscolherArquivo(this, Sugerido);
    } else {
        Arquivo = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar relatório em arquivo"),
                                               Sugerido,
                                               QStringLiteral("Arquivo de relatório (*.raf)"));
    }
    if (Arquivo.isEmpty())
        return;
    // The extension is added only when the name has none: vendas becomes vendas.raf, while
    // vendas.txt is kept as typed.
    if (QFileInfo(Arquivo).suffix().isEmpty())
        Arquivo += QStringLiteral(".raf");
    const vorne::report::ReportDocument &Documento = DocumentoCompleto();
    // Created only after DocumentoCompleto has returned, so it does not cover the progress
    // display, where the user may need to press Cancelar. As a local object it ends with the
    // handler, even if saving throws.
    const vorne::ui::WaitCursor Cursor;
    vorne::report::saveArchive(Documento, Arquivo);
}

void TF_Preview::B_EmailClick()
{
    // The subject is the report's title, or a general word when the viewer holds no report.
    const QString Assunto = ppViewer1->report() ? ppViewer1->report()->title()
                                                : QStringLiteral("Relatório");
    const vorne::report::ReportDocument &Documento = DocumentoCompleto();
    const vorne::ui::WaitCursor Cursor;
    vorne::report::emailDocument(Documento, Assunto);
}

void TF_Preview::B_SairClick()
{
    // Leads to closeEvent, which stops generation, so nothing needs to be stopped here.
    close();
}

void TF_Preview::Imprime1Click()
{
    // Clicking the button instead of calling its handler makes the shortcut obey the button's
    // enabled state. Sair1Click does the same with B_Sair.
    B_Imprime->click();
}

void TF_Preview::Irparapgina1Click()
{
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::Zoom1Click()
{
    // If the page box had the focus, leaving it runs NumEdit1Exit, so a number typed but not yet
    // confirmed is applied.
    AdrockComboBox1->setFocus(Qt::OtherFocusReason);
}

void TF_Preview::Sair1Click()
{
    B_Sair->click();
}

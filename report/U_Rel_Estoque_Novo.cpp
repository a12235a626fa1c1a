// TF_Rel_Estoque_Novo: construction of the window and its controls. The other concerns have
// files of their own: U_Rel_Estoque_Novo_Eventos.cpp (wiring, showing, kind, breaks, F3),
// _Validacao.cpp (exit checks), _Pesquisas.cpp (lookup buttons), _Executar.cpp (the run),
// _Layouts.cpp (the layouts and their handlers).

#include "report/U_Rel_Estoque_Novo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

#include "platform/report_engine/report.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/radiogroup.h"
#include "report/U_Rel_Estoque_Novo_SQL.h"
#include "report/U_Rel_Estoque_Novo_p.h"
#include "report/U_Sugestao_Compra.h"

// One clock shared by all windows; as a std::function it can be replaced, for instance by one that
// returns a fixed time.
std::function<QDateTime()> TF_Rel_Estoque_Novo::RelogioLocal = [] { return QDateTime::currentDateTime(); };

using namespace U_Rel_Estoque_Novo_p;

namespace {

const QColor Navy(0, 0, 128);

// Client area below the tool bar, at 96 dpi.
constexpr int LarguraCliente = 561;
constexpr int AlturaCliente = 530;
// Comes on top of AlturaCliente: the whole window is 530 + 37 = 567 pixels high.
constexpr int AlturaBarra = 37;

// Columns of the code rows.
constexpr int XEdit = 182;
constexpr int LarguraEdit = 65;
// The button starts at 182 + 65 + 2 = 249 and the name at 249 + 21 + 4 = 274, where 21 is the
// button's width. The name then ends at 274 + 279 = 553, level with the right edge of the group
// boxes. A change to one column moves those after it.
constexpr int XBotao = XEdit + LarguraEdit + 2;
constexpr int XNome = XBotao + 21 + 4;
constexpr int LarguraNome = 279;

// A magnifier for the lookup buttons, drawn so that the window needs no image files.
QIcon IconePesquisa()
{
    QPixmap p(16, 16);
    // A new pixmap has undefined content, so it is cleared before drawing.
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Navy, 2));
    g.drawEllipse(QRectF(2, 2, 8, 8));
    g.setPen(QPen(Navy, 3, Qt::SolidLine, Qt::RoundCap));
    // The handle continues the diagonal of the lens, whose centre is (6, 6); the round cap covers
    // the joint.
    g.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(p);
}

// A name label: navy, bold.
QLabel *RotuloNome(QWidget *pai, const char *nome, const QString &texto, int y, int pontos = 8)
{
    // The label belongs to its parent widget, and its place in the name column is only a start: a
    // caller may move it afterwards, as is done for Label8.
    auto *l = new QLabel(texto, pai);
    l->setObjectName(QLatin1String(nome));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(pontos);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Navy);
    l->setPalette(pal);
    l->setGeometry(XNome, y, LarguraNome, 21);
    return l;
}

} // namespace

// The base is constructed before this class's members, so it may keep the two callbacks but must
// not call them until construction is over. Both lead to the same Imprime(). The pipelines are
// built on the queries, which must therefore be declared before them in the class: declaration
// order, not the order of this list, decides.
TF_Rel_Estoque_Novo::TF_Rel_Estoque_Novo(QWidget *parent)
    : TF_Print_Form(parent, [this](QObject *s) { Imprime(s); }, [this](QObject *s) { Imprime(s); }),
      Q_Relatorio(QStringLiteral("Data_Base")),
      Q_Relatorio_Familia(QStringLiteral("Data_Base")),
      ppBDEPipeline1(Q_Relatorio),
      ppBDEPipeline2(Q_Relatorio_Familia)
{
    setObjectName(QStringLiteral("F_Rel_Estoque_Novo"));
    setWindowTitle(QStringLiteral("Relatório Estoque"));
    setFixedSize(LarguraCliente, AlturaCliente + AlturaBarra);

    // Design-time texts; the queries stay closed until a run.
    Q_Relatorio.setText(U_Rel_Estoque_Novo_SQL::Q_Relatorio);
    // These texts still hold the markers that ParametrosRelatorio::textoSql() replaces for a run.
    Q_Relatorio_Familia.setText(U_Rel_Estoque_Novo_SQL::Q_Relatorio_Familia);
    // A report walks its rows once: read forward, a large result is never held whole.
    Q_Relatorio.setForwardOnly(true);
    Q_Relatorio_Familia.setForwardOnly(true);

    // The order matters: the wiring needs the controls to exist, and because it comes second, the
    // initial states set by CriarControles() reach no handler connected there.
    CriarControles();
    LigarEventos();
    CarregarLayouts();
}

// Members are destroyed after this body, in reverse order of declaration. Resetting the layouts
// here makes the order right wherever they are declared in the class.
TF_Rel_Estoque_Novo::~TF_Rel_Estoque_Novo()
{
    // The layouts read the pipelines, which read the queries: the layouts go first.
    ppReportMin.reset();
    ppReportMax.reset();
    ppReportAmbos.reset();
    ppReportMinFamilia.reset();
    ppReportMaxFamilia.reset();
    ppReportAmbosFamilia.reset();
}

// Places the controls at fixed coordinates, with y as the running top of the current row. The code
// rows start at 52 and go down by 27, so Material is at 214; the last check box starts at 444 and
// ends at 465, inside the 530 pixels of the client area. A row added in between shifts everything
// below it. The widgets are owned by their Qt parents; the members only point at them.
void TF_Rel_Estoque_Novo::CriarControles()
{
    QWidget *c = clientArea();
    QFont formFont = font();
    formFont.setPointSize(8);
    // Controls that set no font of their own inherit this size.
    setFont(formFont);

    GroupBox2 = new QGroupBox(c);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 4, 545, 40);
    // Radio buttons with the same parent exclude each other, so the group box alone makes these
    // three one choice.
    rbMinimo = new QRadioButton(QStringLiteral("Mínimo"), GroupBox2);
    rbMaximo = new QRadioButton(QStringLiteral("Máximo"), GroupBox2);
    rbAmbos = new QRadioButton(QStringLiteral("Ambos"), GroupBox2);
    rbMinimo->setObjectName(QStringLiteral("rbMinimo"));
    rbMaximo->setObjectName(QStringLiteral("rbMaximo"));
    rbAmbos->setObjectName(QStringLiteral("rbAmbos"));
    rbMinimo->setGeometry(90, 12, 100, 20);
    rbMaximo->setGeometry(230, 12, 100, 20);
    rbAmbos->setGeometry(370, 12, 100, 20);
    // Agrees with the default Tipo::Minimo of ParametrosRelatorio.
    rbMinimo->setChecked(true);

    int y = 52;
    const int passo = 27;
    // Takes the member pointer by reference, because the label is created in here. The caption is
    // 182 - 4 - 8 = 170 pixels wide, from 8 to 178, which leaves 4 pixels before the edit.
    auto legenda = [&](QLabel *&l, const char *nome, const QString &texto, int top) {
        l = new QLabel(texto, c);
        l->setObjectName(QLatin1String(nome));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(8, top, XEdit - 4 - 8, 21);
    };
    auto botao = [&](QToolButton *&b, const char *nome, int top) {
        b = new QToolButton(c);
        b->setObjectName(QLatin1String(nome));
        b->setAutoRaise(true);
        b->setIcon(IconePesquisa());
        b->setGeometry(XBotao, top, 21, 21);
        // Speed buttons never take the focus: the code field keeps it.
        b->setFocusPolicy(Qt::NoFocus);
    };
    // Unlike the two helpers above, this one gets an edit that already exists, since the caller
    // chooses between NumberEdit and IntegerEdit.
    auto edicao = [&](vorne::ui::NumberEdit *e, const char *nome, int top) {
        e->setObjectName(QLatin1String(nome));
        e->setDisplayFormat(QStringLiteral("0"));
        e->setZeroEmpty(true);
        e->setGeometry(XEdit, top, LarguraEdit, 21);
    };

    legenda(Label5, "Label5", QStringLiteral("Empresa"), y);
    Edit5 = new vorne::ui::NumberEdit(c);
    // The company is the one code that takes decimals; the other code fields are IntegerEdits. An
    // untouched edit holds 0, shown as empty, and 0 is the value that lifts a filter in
    // ParametrosRelatorio.
    Edit5->setDecimalPlaces(2);
    edicao(Edit5, "Edit5", y);
    botao(SpeedButton5, "SpeedButton5", y);
    Label6 = RotuloNome(c, "Label6", Todas, y);

    y += passo;
    legenda(Label9, "Label9", QStringLiteral("Almoxarifado"), y);
    Edit1 = new vorne::ui::IntegerEdit(c);
    edicao(Edit1, "Edit1", y);
    botao(SpeedButton1, "SpeedButton1", y);
    Label10 = RotuloNome(c, "Label10", Todos, y);

    y += passo;
    legenda(Label13, "Label13", QStringLiteral("Endereço"), y);
    edtEndereco = new vorne::ui::IntegerEdit(c);
    edicao(edtEndereco, "edtEndereco", y);
    botao(btnEndereco, "btnEndereco", y);
    lblEndereco = RotuloNome(c, "lblEndereco", Todos, y);

    y += passo;
    legenda(Label2, "Label2", QStringLiteral("Família"), y);
    Edit2 = new vorne::ui::IntegerEdit(c);
    edicao(Edit2, "Edit2", y);
    botao(SpeedButton2, "SpeedButton2", y);
    Label11 = RotuloNome(c, "Label11", Todos, y);

    y += passo;
    legenda(Label4, "Label4", QStringLiteral("Grupo"), y);
    Edit3 = new vorne::ui::IntegerEdit(c);
    edicao(Edit3, "Edit3", y);
    botao(SpeedButton3, "SpeedButton3", y);
    Label12 = RotuloNome(c, "Label12", Todos, y);
    // The group belongs to a family: it is enabled once a family has been chosen.
    Edit3->setEnabled(false);
    // The button is disabled along with the edit, so a group cannot be picked through the lookup
    // either.
    SpeedButton3->setEnabled(false);

    y += passo;
    legenda(Label1, "Label1", QStringLiteral("Identificação"), y);
    Edit4 = new vorne::ui::IntegerEdit(c);
    edicao(Edit4, "Edit4", y);
    botao(SpeedButton4, "SpeedButton4", y);
    Label3 = RotuloNome(c, "Label3", Todos, y);

    y += passo;
    legenda(lblMaterial, "lblMaterial", QStringLiteral("Material"), y);
    edtMaterial = new vorne::ui::IntegerEdit(c);
    edicao(edtMaterial, "edtMaterial", y);
    botao(btnMaterial, "btnMaterial", y);
    // At 7 points instead of 8, more of a long name fits in the same width.
    lblNomeMaterial = RotuloNome(c, "lblNomeMaterial", Todos, y, 7);

    y += passo + 4;
    legenda(Label7, "Label7", QStringLiteral("Analisar Consumo dos últimos"), y);
    ComboBox1 = new QComboBox(c);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable means the text need not be one of the items: code that reads the months has to cope
    // with empty, non-numeric or out-of-range input.
    ComboBox1->setEditable(true);
    // The item at index 0 is "1", so an index is one less than its number of months. Qt selects
    // the first item added, so the box reads 1 at this point.
    for (int i = 1; i <= 12; ++i)
        ComboBox1->addItem(QString::number(i));
    ComboBox1->setGeometry(XEdit, y, LarguraEdit, 21);
    Label8 = RotuloNome(c, "Label8", QStringLiteral("Meses"), y);
    // This row has no lookup button, so the label moves left to 182 + 65 + 6 = 253, right beside
    // the combo box.
    Label8->setGeometry(XEdit + LarguraEdit + 6, y, 60, 21);

    y += passo;
    CbMateriaisAtivos = new QCheckBox(QStringLiteral("Imprimir Materiais Ativos"), c);
    CbMateriaisAtivos->setObjectName(QStringLiteral("CbMateriaisAtivos"));
    CbMateriaisAtivos->setGeometry(XEdit, y, 300, 21);
    // Checked agrees with the default bloqueados = false of ParametrosRelatorio.
    CbMateriaisAtivos->setChecked(true);

    y += passo + 4;
    GroupBox5 = new QGroupBox(QStringLiteral(" Classificação XYZ "), c);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    // This box and GroupBox1 share one row: the first spans 8 to 276, the second 285 to 553. y
    // moves on only after both, by the height of 48 plus a gap of 8.
    GroupBox5->setGeometry(8, y, 268, 48);
    Check_X = new QCheckBox(QStringLiteral("X"), GroupBox5);
    Check_Y = new QCheckBox(QStringLiteral("Y"), GroupBox5);
    Check_Z = new QCheckBox(QStringLiteral("Z"), GroupBox5);
    Check_X->setObjectName(QStringLiteral("Check_X"));
    Check_Y->setObjectName(QStringLiteral("Check_Y"));
    Check_Z->setObjectName(QStringLiteral("Check_Z"));
    Check_X->setGeometry(30, 20, 50, 20);
    Check_Y->setGeometry(110, 20, 50, 20);
    Check_Z->setGeometry(190, 20, 50, 20);
    for (QCheckBox *b : {Check_X, Check_Y, Check_Z})
        b->setChecked(true);

    GroupBox1 = new QGroupBox(QStringLiteral(" Quebra por "), c);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(285, y, 268, 48);
    cbAlmoxarifado = new QCheckBox(QStringLiteral("Almoxarifado"), GroupBox1);
    cbFamiliaGrupo = new QCheckBox(QStringLiteral("Família / Grupo"), GroupBox1);
    cbAlmoxarifado->setObjectName(QStringLiteral("cbAlmoxarifado"));
    cbFamiliaGrupo->setObjectName(QStringLiteral("cbFamiliaGrupo"));
    cbAlmoxarifado->setGeometry(20, 20, 110, 20);
    cbFamiliaGrupo->setGeometry(140, 20, 120, 20);
    // Both breaks start on, which satisfies the rule of ParametrosRelatorio that at least one is
    // set and selects the material query rather than the family one.
    cbAlmoxarifado->setChecked(true);
    cbFamiliaGrupo->setChecked(true);

    y += 48 + 8;
    cbMinimo0 = new QCheckBox(QStringLiteral("Ignorar materiais com mínimo ou máximo igual a zero"), c);
    cbMinimo0->setObjectName(QStringLiteral("cbMinimo0"));
    cbMinimo0->setGeometry(16, y, 400, 21);

    y += passo + 2;
    RDuracao = new vorne::ui::RadioGroup(QStringLiteral("Duração Estoque"), c);
    RDuracao->setObjectName(QStringLiteral("RDuracao"));
    RDuracao->setItems({QStringLiteral("Dias"), QStringLiteral("Meses ")}, 2);
    // Must follow setItems(): in an empty group index 0 finds no button and nothing would be
    // checked. Index 0 is "Dias" and 1 is "Meses ", so reordering the items changes what an index
    // means.
    RDuracao->setItemIndex(0);
    RDuracao->setGeometry(8, y, 268, 48);
    rgOrdenacao = new vorne::ui::RadioGroup(QStringLiteral("Ordenar por"), c);
    rgOrdenacao->setObjectName(QStringLiteral("rgOrdenacao"));
    rgOrdenacao->setItems({QStringLiteral("Código Produto"), QStringLiteral("Nome Produto")}, 2);
    // Index 0 orders by code, in line with the default Ordem::Codigo.
    rgOrdenacao->setItemIndex(0);
    rgOrdenacao->setGeometry(285, y, 268, 48);

    y += 48 + 8;
    cbSugestaoCompra = new QCheckBox(QStringLiteral("Sugerir quantidade de compra"), c);
    cbSugestaoCompra->setObjectName(QStringLiteral("cbSugestaoCompra"));
    cbSugestaoCompra->setGeometry(16, y, 200, 21);

    // Tab order: the code fields, the months, the check boxes and groups, then the kind.
    QWidget *ordem[] = {Edit5, Edit1, edtEndereco, Edit2, Edit3, Edit4, edtMaterial, ComboBox1,
                        CbMateriaisAtivos, Check_X, Check_Y, Check_Z, cbAlmoxarifado,
                        cbFamiliaGrupo, cbMinimo0, rbMinimo, rbMaximo, rbAmbos,
                        RDuracao->button(0), RDuracao->button(1), rgOrdenacao->button(0),
                        rgOrdenacao->button(1), cbSugestaoCompra};
    // Each call puts the second widget right after the first, so the pairs are linked from front
    // to back. All the widgets must exist by now, including both buttons of each radio group, as
    // button() gives null for an index without an item.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    // The window need not be visible yet: Qt remembers the choice and gives this edit the focus
    // when the window is activated.
    Edit5->setFocus();
}

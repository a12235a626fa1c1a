#include "report/U_Rel_Estoque_Novo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

#include "platform/widgets/toolbar.h"

#include "data/U_VORNE.h"
#include "forms/f_preview.h"
#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "platform/core/exception.h"
#include "platform/core/format.h"
#include "platform/report_engine/output.h"
#include "platform/report_engine/report.h"
#include "platform/report_engine/template_loader.h"
#include "platform/widgets/guarded.h"
#include "platform/widgets/messagebox.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/radiogroup.h"
#include "report/U_Rel_Estoque_Novo_SQL.h"
#include "report/U_Sugestao_Compra.h"
#include "forms/f_preview_extras.h"

// The layouts are compiled in as a resource of their own; a static link keeps its object
// only when something refers to it, hence the explicit initialisation.
static void IniciarRecursosLayouts()
{
    static const bool iniciado = [] {
        Q_INIT_RESOURCE(U_Rel_Estoque_Novo);
        return true;
    }();
    Q_UNUSED(iniciado);
}

using vorne::report::Component;
using vorne::report::Report;

std::function<QDateTime()> TF_Rel_Estoque_Novo::RelogioLocal = [] { return QDateTime::currentDateTime(); };

namespace {

const QString Todos = QStringLiteral("< Todos >");
const QString Todas = QStringLiteral("< Todas >");
const QColor Navy(0, 0, 128);

// Client area below the tool bar, at 96 dpi.
constexpr int LarguraCliente = 561;
constexpr int AlturaCliente = 530;
constexpr int AlturaBarra = 37;

// Columns of the code rows.
constexpr int XEdit = 182;
constexpr int LarguraEdit = 65;
constexpr int XBotao = XEdit + LarguraEdit + 2;
constexpr int XNome = XBotao + 21 + 4;
constexpr int LarguraNome = 279;

// A magnifier for the lookup buttons, drawn so that the window needs no image files.
QIcon IconePesquisa()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Navy, 2));
    g.drawEllipse(QRectF(2, 2, 8, 8));
    g.setPen(QPen(Navy, 3, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(10, 10), QPointF(14, 14));
    return QIcon(p);
}

// A name label: navy, bold.
QLabel *RotuloNome(QWidget *pai, const char *nome, const QString &texto, int y, int pontos = 8)
{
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

// The text of a looked-up name for a label: null gives the empty text.
QString TextoDoValor(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double)
        return vorne::floatToStr(v.toDouble());
    return v.toString();
}

// A number written into statement text: shortest decimal form with a full stop, whatever the
// user's locale, so that a code with decimals stays one number in the statement.
QString NumeroSQL(double valor)
{
    return vorne::floatToStr(valor, vorne::FormatSettings::c());
}

} // namespace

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
    Q_Relatorio_Familia.setText(U_Rel_Estoque_Novo_SQL::Q_Relatorio_Familia);

    CriarControles();
    LigarEventos();
    CarregarLayouts();
}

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

void TF_Rel_Estoque_Novo::CriarControles()
{
    QWidget *c = clientArea();
    QFont formFont = font();
    formFont.setPointSize(8);
    setFont(formFont);

    GroupBox2 = new QGroupBox(c);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 4, 545, 40);
    rbMinimo = new QRadioButton(QStringLiteral("Mínimo"), GroupBox2);
    rbMaximo = new QRadioButton(QStringLiteral("Máximo"), GroupBox2);
    rbAmbos = new QRadioButton(QStringLiteral("Ambos"), GroupBox2);
    rbMinimo->setObjectName(QStringLiteral("rbMinimo"));
    rbMaximo->setObjectName(QStringLiteral("rbMaximo"));
    rbAmbos->setObjectName(QStringLiteral("rbAmbos"));
    rbMinimo->setGeometry(90, 12, 100, 20);
    rbMaximo->setGeometry(230, 12, 100, 20);
    rbAmbos->setGeometry(370, 12, 100, 20);
    rbMinimo->setChecked(true);

    int y = 52;
    const int passo = 27;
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
    auto edicao = [&](vorne::ui::NumberEdit *e, const char *nome, int top) {
        e->setObjectName(QLatin1String(nome));
        e->setDisplayFormat(QStringLiteral("0"));
        e->setZeroEmpty(true);
        e->setGeometry(XEdit, top, LarguraEdit, 21);
    };

    legenda(Label5, "Label5", QStringLiteral("Empresa"), y);
    Edit5 = new vorne::ui::NumberEdit(c);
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
    lblNomeMaterial = RotuloNome(c, "lblNomeMaterial", Todos, y, 7);

    y += passo + 4;
    legenda(Label7, "Label7", QStringLiteral("Analisar Consumo dos últimos"), y);
    ComboBox1 = new QComboBox(c);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    for (int i = 1; i <= 12; ++i)
        ComboBox1->addItem(QString::number(i));
    ComboBox1->setGeometry(XEdit, y, LarguraEdit, 21);
    Label8 = RotuloNome(c, "Label8", QStringLiteral("Meses"), y);
    Label8->setGeometry(XEdit + LarguraEdit + 6, y, 60, 21);

    y += passo;
    CbMateriaisAtivos = new QCheckBox(QStringLiteral("Imprimir Materiais Ativos"), c);
    CbMateriaisAtivos->setObjectName(QStringLiteral("CbMateriaisAtivos"));
    CbMateriaisAtivos->setGeometry(XEdit, y, 300, 21);
    CbMateriaisAtivos->setChecked(true);

    y += passo + 4;
    GroupBox5 = new QGroupBox(QStringLiteral(" Classificação XYZ "), c);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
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
    RDuracao->setItemIndex(0);
    RDuracao->setGeometry(8, y, 268, 48);
    rgOrdenacao = new vorne::ui::RadioGroup(QStringLiteral("Ordenar por"), c);
    rgOrdenacao->setObjectName(QStringLiteral("rgOrdenacao"));
    rgOrdenacao->setItems({QStringLiteral("Código Produto"), QStringLiteral("Nome Produto")}, 2);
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
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    Edit5->setFocus();
}

void TF_Rel_Estoque_Novo::LigarEventos()
{
    using vorne::ui::connectGuarded;
    connectGuarded(rbMinimo, &QRadioButton::clicked, this, [this] { rbMinimoClick(rbMinimo); });
    connectGuarded(rbMaximo, &QRadioButton::clicked, this, [this] { rbMaximoClick(rbMaximo); });
    connectGuarded(rbAmbos, &QRadioButton::clicked, this, [this] { rbAmbosClick(rbAmbos); });
    connectGuarded(cbAlmoxarifado, &QCheckBox::clicked, this,
                   [this] { cbAlmoxarifadoClick(cbAlmoxarifado); });
    connectGuarded(cbFamiliaGrupo, &QCheckBox::clicked, this,
                   [this] { cbFamiliaGrupoClick(cbFamiliaGrupo); });

    setExitHandler(Edit5, [this] { Edit5Exit(Edit5); });
    setExitHandler(Edit1, [this] { Edit1Exit(Edit1); });
    setExitHandler(edtEndereco, [this] { edtEnderecoExit(edtEndereco); });
    setExitHandler(Edit2, [this] { Edit2Exit(Edit2); });
    setExitHandler(Edit3, [this] { Edit3Exit(Edit3); });
    setExitHandler(Edit4, [this] { Edit4Exit(Edit4); });
    setExitHandler(edtMaterial, [this] { edtMaterialExit(edtMaterial); });

    connectGuarded(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(Edit2); });
    connectGuarded(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(Edit3); });

    using KeyDown = void (TF_Rel_Estoque_Novo::*)(QObject *, int &, Qt::KeyboardModifiers);
    const std::pair<QWidget *, KeyDown> teclas[] = {
        {Edit5, &TF_Rel_Estoque_Novo::Edit5KeyDown},
        {Edit1, &TF_Rel_Estoque_Novo::Edit1KeyDown},
        {edtEndereco, &TF_Rel_Estoque_Novo::edtEnderecoKeyDown},
        {Edit2, &TF_Rel_Estoque_Novo::Edit2KeyDown},
        {Edit3, &TF_Rel_Estoque_Novo::Edit3KeyDown},
        {Edit4, &TF_Rel_Estoque_Novo::Edit4KeyDown},
        {edtMaterial, &TF_Rel_Estoque_Novo::edtMaterialKeyDown},
    };
    for (const auto &[campo, manipulador] : teclas) {
        setKeyHandler(campo, [this, campo, manipulador](QKeyEvent *e) {
            int key = e->key();
            (this->*manipulador)(campo, key, e->modifiers());
            // The handler sets the key to 0 when it has used it.
            return key == 0;
        });
    }

    connectGuarded(SpeedButton5, &QToolButton::clicked, this, [this] { SpeedButton5Click(SpeedButton5); });
    connectGuarded(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(SpeedButton1); });
    connectGuarded(btnEndereco, &QToolButton::clicked, this, [this] { btnEnderecoClick(btnEndereco); });
    connectGuarded(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(SpeedButton2); });
    connectGuarded(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(SpeedButton3); });
    connectGuarded(SpeedButton4, &QToolButton::clicked, this, [this] { SpeedButton4Click(SpeedButton4); });
    connectGuarded(btnMaterial, &QToolButton::clicked, this, [this] { btnMaterialClick(btnMaterial); });
}

void TF_Rel_Estoque_Novo::CarregarLayouts()
{
    IniciarRecursosLayouts();
    auto carregar = [](const char *nome) {
        return vorne::report::loadTemplate(QStringLiteral(":/reports/%1.json").arg(QLatin1String(nome)));
    };
    ppReportMin = carregar("ppReportMin");
    ppReportMax = carregar("ppReportMax");
    ppReportAmbos = carregar("ppReportAmbos");
    ppReportMinFamilia = carregar("ppReportMinFamilia");
    ppReportMaxFamilia = carregar("ppReportMaxFamilia");
    ppReportAmbosFamilia = carregar("ppReportAmbosFamilia");

    using Handler = void (TF_Rel_Estoque_Novo::*)(Component &);
    struct Ligacao {
        Report *relatorio;
        TQueryPipeline *pipeline;
        const char *antesDeImprimir;
        Handler relatorioAntes;
        const char *cabecalho;
        Handler cabecalhoAntes;
        const char *diferenca;
        Handler diferencaPrint;
    };
    const Ligacao ligacoes[] = {
        {ppReportMin.get(), &ppBDEPipeline1, "ppReportMinBeforePrint", &TF_Rel_Estoque_Novo::ppReportMinBeforePrint,
         "ppHeaderBand1BeforePrint", &TF_Rel_Estoque_Novo::ppHeaderBand1BeforePrint,
         "ppDBText85Print", &TF_Rel_Estoque_Novo::ppDBText85Print},
        {ppReportMax.get(), &ppBDEPipeline1, "ppReportMaxBeforePrint", &TF_Rel_Estoque_Novo::ppReportMaxBeforePrint,
         "ppHeaderBand2BeforePrint", &TF_Rel_Estoque_Novo::ppHeaderBand2BeforePrint, nullptr, nullptr},
        {ppReportAmbos.get(), &ppBDEPipeline1, "ppReportAmbosBeforePrint", &TF_Rel_Estoque_Novo::ppReportAmbosBeforePrint,
         "ppHeaderBand3BeforePrint", &TF_Rel_Estoque_Novo::ppHeaderBand3BeforePrint,
         "ppDBText86Print", &TF_Rel_Estoque_Novo::ppDBText86Print},
        {ppReportMinFamilia.get(), &ppBDEPipeline2, "ppReportMinFamiliaBeforePrint",
         &TF_Rel_Estoque_Novo::ppReportMinFamiliaBeforePrint, "ppHeaderBand4BeforePrint",
         &TF_Rel_Estoque_Novo::ppHeaderBand4BeforePrint, "ppDBText82Print", &TF_Rel_Estoque_Novo::ppDBText82Print},
        {ppReportMaxFamilia.get(), &ppBDEPipeline2, "ppReportMaxFamiliaBeforePrint",
         &TF_Rel_Estoque_Novo::ppReportMaxFamiliaBeforePrint, "ppHeaderBand5BeforePrint",
         &TF_Rel_Estoque_Novo::ppHeaderBand5BeforePrint, nullptr, nullptr},
        {ppReportAmbosFamilia.get(), &ppBDEPipeline2, "ppReportAmbosFamiliaBeforePrint",
         &TF_Rel_Estoque_Novo::ppReportAmbosFamiliaBeforePrint, "ppHeaderBand6BeforePrint",
         &TF_Rel_Estoque_Novo::ppHeaderBand6BeforePrint, "ppDBText87Print", &TF_Rel_Estoque_Novo::ppDBText87Print},
    };
    for (const Ligacao &l : ligacoes) {
        SugestaoCompra.push_back(std::make_unique<TSugestaoCompraLayout>(*l.relatorio));
        l.relatorio->setDataPipeline(l.pipeline);
        const auto ligar = [this, &l](const char *nome, Handler h) {
            l.relatorio->setHandler(QLatin1String(nome), [this, h](Component &s) { (this->*h)(s); });
        };
        ligar(l.antesDeImprimir, l.relatorioAntes);
        ligar(l.cabecalho, l.cabecalhoAntes);
        if (l.diferenca)
            ligar(l.diferenca, l.diferencaPrint);
    }
}

// ---------------------------------------------------------------------------------------------
// Showing, kind and breaks

void TF_Rel_Estoque_Novo::formShow()
{
    FormShow(this);
}

void TF_Rel_Estoque_Novo::FormShow(QObject *Sender)
{
    TF_Print_Form::formShow();
    rbMinimoClick(Sender);
    SQL = Q_Relatorio.text();
    SQL_Familia = Q_Relatorio_Familia.text();
    ComboBox1->setCurrentIndex(2);
}

void TF_Rel_Estoque_Novo::rbMinimoClick(QObject *)
{
    setWindowTitle(QStringLiteral("Relatório Estoque Mínimo"));
}

void TF_Rel_Estoque_Novo::rbMaximoClick(QObject *)
{
    setWindowTitle(QStringLiteral("Relatório Estoque Máximo"));
}

void TF_Rel_Estoque_Novo::rbAmbosClick(QObject *)
{
    setWindowTitle(QStringLiteral("Relatório Estoque"));
}

void TF_Rel_Estoque_Novo::cbAlmoxarifadoClick(QObject *)
{
    if (!cbAlmoxarifado->isChecked())
        cbFamiliaGrupo->setChecked(true);
}

void TF_Rel_Estoque_Novo::cbFamiliaGrupoClick(QObject *)
{
    if (!cbFamiliaGrupo->isChecked())
        cbAlmoxarifado->setChecked(true);
}

void TF_Rel_Estoque_Novo::Edit2Change(QObject *)
{
    edtMaterial->setValue(0);
    lblNomeMaterial->setText(Todos);
}

void TF_Rel_Estoque_Novo::Edit3Change(QObject *)
{
    edtMaterial->setValue(0);
    lblNomeMaterial->setText(Todos);
}

// ---------------------------------------------------------------------------------------------
// Exit validation of the code fields

bool TF_Rel_Estoque_Novo::EmpresaPermitida(double Codigo)
{
    vorne::db::Query q(QStringLiteral("Data_Base"));
    q.setText(QStringLiteral("SELECT VORNE.Permissao_Empresa(") + NumeroSQL(Codigo)
              + QStringLiteral(") Permissao from dual "));
    q.open();
    return q.field(QStringLiteral("Permissao")).asInteger() != 0;
}

void TF_Rel_Estoque_Novo::Edit5Exit(QObject *)
{
    if (Edit5->value() == 0) {
        Label6->setText(Todas);
        return;
    }
    if (!EmpresaPermitida(Edit5->value())) {
        vorne::ui::showError(QStringLiteral("Você não possui direitos para a Empresa Digitada !"));
        // The code stays for the user to correct; a run refuses it.
        Edit5->setFocus(Qt::OtherFocusReason);
        return;
    }
    Label6->setText(TextoDoValor(U_VORNE::BuscarValor(QStringLiteral("VORNE_FIS.Empresa"),
                                                      QStringLiteral("Razao_Social"),
                                                      QStringLiteral("Codigo_empresa"), QString(),
                                                      Edit5->text())));
}

void TF_Rel_Estoque_Novo::Edit1Exit(QObject *)
{
    if (Edit1->value() == 0) {
        Label10->setText(Todos);
        return;
    }
    Label10->setText(TextoDoValor(U_VORNE::BuscarValor(QStringLiteral("VORNE_MAT.Almoxarifado"),
                                                       QStringLiteral("Nome"),
                                                       QStringLiteral("Codigo_Almoxarifado"), QString(),
                                                       Edit1->intValue())));
}

void TF_Rel_Estoque_Novo::edtEnderecoExit(QObject *)
{
    if (edtEndereco->value() == 0) {
        lblEndereco->setText(Todos);
        return;
    }
    const QString w = NumeroSQL(Edit1->value());
    const QVariant nome = U_VORNE::BuscarValor(
        QStringLiteral("VORNE_MAT.ENDERECO_ALMOXARIFADO E"), QStringLiteral("e.DESCRICAO"),
        QStringLiteral("e.ID_ENDERECO_ALMOXARIFADO"),
        QStringLiteral(" ATIVO = 1 AND  e.CODIGO_ALMOXARIFADO = DECODE( ") + w
            + QStringLiteral(", 0, e.CODIGO_ALMOXARIFADO ,") + w + QStringLiteral(" )"),
        edtEndereco->intValue());
    lblEndereco->setText(TextoDoValor(nome));
    if (!nome.isValid() || nome.isNull()) {
        vorne::ui::showWarning(QStringLiteral("Endereço Almoxarifado não localizado!"));
        vorne::abortSilently();
    }
}

void TF_Rel_Estoque_Novo::Edit2Exit(QObject *)
{
    if (Edit2->value() == 0) {
        Label11->setText(Todos);
        // A group belongs to a family: without a family no group filter may stay behind in
        // the disabled field, or the header would say "< Todos >" over one group's rows.
        Edit3->setValue(0);
        Edit3->setEnabled(false);
        SpeedButton3->setEnabled(false);
        Label12->setText(Todos);
        return;
    }
    Label11->setText(TextoDoValor(U_VORNE::BuscarValor(QStringLiteral("VORNE_MAT.Familia"),
                                                       QStringLiteral("Nome"),
                                                       QStringLiteral("Codigo_Familia"), QString(),
                                                       Edit2->intValue())));
    Edit3->setEnabled(true);
    SpeedButton3->setEnabled(true);
    Label12->clear();
}

void TF_Rel_Estoque_Novo::Edit3Exit(QObject *)
{
    if (Edit3->value() == 0) {
        Label12->setText(Todos);
        return;
    }
    Label12->setText(TextoDoValor(U_VORNE::BuscarValor(
        QStringLiteral("VORNE_MAT.Grupo"), QStringLiteral("Nome"), QStringLiteral("Codigo_Grupo"),
        QStringLiteral("codigo_familia = ") + Edit2->text(), Edit3->intValue())));
}

void TF_Rel_Estoque_Novo::Edit4Exit(QObject *)
{
    if (Edit4->value() == 0) {
        Label3->setText(Todos);
        return;
    }
    Label3->setText(TextoDoValor(U_VORNE::BuscarValor(QStringLiteral("VORNE_MAT.Identificacao"),
                                                      QStringLiteral("Descricao"),
                                                      QStringLiteral("Codigo_Identificacao"), QString(),
                                                      Edit4->intValue())));
}

void TF_Rel_Estoque_Novo::edtMaterialExit(QObject *)
{
    if (edtMaterial->value() == 0) {
        lblNomeMaterial->setText(Todos);
        return;
    }
    QString condicao;
    if (Edit2->value() != 0) {
        condicao = QStringLiteral(" CODIGO_FAMILIA = ") + Edit2->text();
        if (Edit3->value() != 0)
            condicao += QStringLiteral(" AND CODIGO_GRUPO = ") + Edit3->text();
    }
    lblNomeMaterial->setText(TextoDoValor(U_VORNE::BuscarValor(
        QStringLiteral("VORNE_MAT.Material"), QStringLiteral("Nome"), QStringLiteral("Codigo_Material"),
        condicao, edtMaterial->text())));
}

// ---------------------------------------------------------------------------------------------
// F3 in a code field opens its lookup, whatever the modifiers

void TF_Rel_Estoque_Novo::Edit5KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton5->click();
    }
}

void TF_Rel_Estoque_Novo::Edit1KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton1->click();
    }
}

void TF_Rel_Estoque_Novo::edtEnderecoKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        btnEndereco->click();
    }
}

void TF_Rel_Estoque_Novo::Edit2KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton2->click();
    }
}

void TF_Rel_Estoque_Novo::Edit3KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton3->click();
    }
}

void TF_Rel_Estoque_Novo::Edit4KeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        SpeedButton4->click();
    }
}

void TF_Rel_Estoque_Novo::edtMaterialKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3) {
        Key = 0;
        btnMaterial->click();
    }
}

// ---------------------------------------------------------------------------------------------
// Lookup buttons: a chosen code goes into the field, whose exit check then runs with the
// button as sender; a cancelled dialog changes nothing.

void TF_Rel_Estoque_Novo::SpeedButton5Click(QObject *Sender)
{
    const QVariant codigo = F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" "
                       "FROM vorne_fis.empresa where vorne.permissao_empresa(empresa.codigo_empresa) = 1"),
        1, 2, 1, pgWordSearch);
    if (codigo.isNull())
        return;
    Edit5->setValue(codigo.toDouble());
    Edit5Exit(Sender);
}

void TF_Rel_Estoque_Novo::SpeedButton1Click(QObject *Sender)
{
    F_PesquisaGlobal5Report->parametrosPesquisa.Sql = QStringLiteral(
        "SELECT Codigo_Almoxarifado \"Código\", Nome, ativo FROM VORNE_MAT.ALMOXARIFADO");
    const std::optional<QStringList> codigos = F_PesquisaGlobal5Report->Open();
    // Accepting with no row chosen is no choice, like a cancel.
    if (!codigos || codigos->isEmpty() || codigos->first().trimmed().isEmpty())
        return;
    Edit1->setValue(vorne::strToFloat(codigos->first()));
    Edit1Exit(Sender);
}

void TF_Rel_Estoque_Novo::btnEnderecoClick(QObject *Sender)
{
    QString sql = QStringLiteral(
        "SELECT * FROM (SELECT E.ID_ENDERECO_ALMOXARIFADO \"Código\", E.DESCRICAO \"Descrição\" "
        "FROM VORNE_MAT.ENDERECO_ALMOXARIFADO E WHERE E.ATIVO = 1");
    if (Edit1->value() != 0)
        sql += QStringLiteral(" AND E.CODIGO_ALMOXARIFADO = ") + NumeroSQL(Edit1->value());
    sql += QStringLiteral(" union all SELECT 0, '<Todos>' FROM dual) TMP ORDER BY \"Código\"");
    const QVariant codigo = F_PesquisaGlobal2->Open(sql, 1, 2, 3, pgWordSearch);
    if (codigo.isNull())
        return;
    edtEndereco->setValue(codigo.toDouble());
    edtEnderecoExit(Sender);
}

void TF_Rel_Estoque_Novo::SpeedButton2Click(QObject *Sender)
{
    setActiveControl(Edit2);
    F_PesquisaGlobal->Query->clearText();
    F_PesquisaGlobal->Query->addLine(QStringLiteral("SELECT Nome \"Descrição\", CODIGO_Familia \"Código\""));
    F_PesquisaGlobal->Query->addLine(QStringLiteral("  FROM VORNE_MAT.Familia"));
    F_PesquisaGlobal->Query->addLine(QStringLiteral(" WHERE nome like :wordsearch "));
    F_PesquisaGlobal->ResultField = 2;
    F_PesquisaGlobal->WordSearch = true;
    const QVariant codigo = F_PesquisaGlobal->Open();
    if (codigo.isNull())
        return;
    Edit2->setValue(codigo.toDouble());
    Edit2Exit(Sender);
}

void TF_Rel_Estoque_Novo::SpeedButton3Click(QObject *Sender)
{
    setActiveControl(Edit3);
    F_PesquisaGlobal->Query->clearText();
    F_PesquisaGlobal->Query->addLine(QStringLiteral("SELECT Nome \"Descrição\", CODIGO_grupo \"Código\""));
    F_PesquisaGlobal->Query->addLine(QStringLiteral("  FROM VORNE_MAT.grupo"));
    F_PesquisaGlobal->Query->addLine(QStringLiteral(" WHERE nome like :wordsearch "));
    F_PesquisaGlobal->Query->addLine(QStringLiteral(" and codigo_familia = ") + Edit2->text());
    F_PesquisaGlobal->ResultField = 2;
    F_PesquisaGlobal->WordSearch = true;
    const QVariant codigo = F_PesquisaGlobal->Open();
    if (codigo.isNull())
        return;
    Edit3->setValue(codigo.toDouble());
    Edit3Exit(Sender);
}

void TF_Rel_Estoque_Novo::SpeedButton4Click(QObject *Sender)
{
    const QVariant codigo = F_PesquisaGlobal2->Open(
        QStringLiteral("SELECT Codigo_Identificacao \"Código\", Descricao \"Descrição\" "
                       "FROM VORNE_MAT.IDENTIFICACAO"),
        1, 2, 1, pgWordSearch);
    if (codigo.isNull())
        return;
    Edit4->setValue(codigo.toDouble());
    Edit4Exit(Sender);
}

void TF_Rel_Estoque_Novo::btnMaterialClick(QObject *Sender)
{
    setActiveControl(edtMaterial);
    QString sql = QStringLiteral("SELECT CODIGO_MATERIAL \"Código\", NOME \"Material\" FROM VORNE_MAT.MATERIAL");
    const auto informado = [](const QString &t) { return !t.isEmpty() && t != QLatin1String("0"); };
    if (informado(Edit2->text())) {
        sql += QStringLiteral(" WHERE CODIGO_FAMILIA = ") + Edit2->text();
        if (informado(Edit3->text()))
            sql += QStringLiteral(" AND CODIGO_GRUPO = ") + Edit3->text();
    }
    const QVariant codigo = F_PesquisaGlobal2->Open(sql, 1, 2, 1, pgWordSearch);
    if (codigo.isNull())
        return;
    edtMaterial->setText(TextoDoValor(codigo));
    edtMaterialExit(Sender);
}

// ---------------------------------------------------------------------------------------------
// The run

void TF_Rel_Estoque_Novo::Imprime(QObject *Sender)
{
    using vorne::report::Band;
    using vorne::report::Label;

    // 1. Month count and period.
    meses = vorne::strToInt(ComboBox1->currentText());
    const QDateTime agora = RelogioLocal();
    const QDateTime inicio = vorne::incMonth(agora, -meses);

    // 2. Period captions of all six layouts.
    const QString periodo = QString::number(meses)
                            + (meses > 1 ? QStringLiteral(" Meses ") : QStringLiteral(" Mês "));
    ppReportMin->component<Label>(QStringLiteral("ppLabel62")).setCaption(periodo);
    ppReportMax->component<Label>(QStringLiteral("ppLabel63")).setCaption(periodo);
    ppReportAmbos->component<Label>(QStringLiteral("ppLabel56")).setCaption(periodo);
    ppReportMinFamilia->component<Label>(QStringLiteral("ppLabel115")).setCaption(periodo);
    ppReportMaxFamilia->component<Label>(QStringLiteral("ppLabel149")).setCaption(periodo);
    ppReportAmbosFamilia->component<Label>(QStringLiteral("ppLabel182")).setCaption(periodo);

    // 3.
    Ignora_Zero = cbMinimo0->isChecked();

    // 4. At least one XYZ class.
    if (!Check_X->isChecked() && !Check_Y->isChecked() && !Check_Z->isChecked()) {
        vorne::ui::showError(QStringLiteral("Você deve ao menos marcar uma das opções !"));
        vorne::abortSilently();
    }

    // 5. Company rights.
    if (Edit5->value() != 0 && !EmpresaPermitida(Edit5->value())) {
        vorne::ui::showError(QStringLiteral("Você não possui direitos para a Empresa Digitada !"));
        vorne::abortSilently();
    }

    // 6. Path.
    const bool familia = !cbAlmoxarifado->isChecked() && cbFamiliaGrupo->isChecked();
    vorne::db::Query &q = familia ? Q_Relatorio_Familia : Q_Relatorio;

    // 7. Statement text of this run, from the design-time text.
    q.setText(familia ? SQL_Familia : SQL);
    if (!familia) {
        const QString chave = rgOrdenacao->itemIndex() == 0 ? QStringLiteral("CODIGO_MATERIAL")
                                                            : QStringLiteral("NOME");
        U_VORNE::SubstituirNoSQL(q, QStringLiteral(":ORDEM"),
                                 U_Rel_Estoque_Novo_SQL::Ordem(cbFamiliaGrupo->isChecked(), chave));
    }
    QString flag;
    Report *layout = nullptr;
    if (rbMinimo->isChecked()) {
        U_VORNE::SubstituirNoSQL(q, QStringLiteral("/*FILTRO*/"), U_Rel_Estoque_Novo_SQL::FiltroMinimo);
        flag = QStringLiteral("MI");
        layout = familia ? ppReportMinFamilia.get() : ppReportMin.get();
    } else if (rbMaximo->isChecked()) {
        U_VORNE::SubstituirNoSQL(q, QStringLiteral("/*FILTRO*/"), U_Rel_Estoque_Novo_SQL::FiltroMaximo);
        flag = QStringLiteral("MA");
        layout = familia ? ppReportMaxFamilia.get() : ppReportMax.get();
    } else {
        U_VORNE::SubstituirNoSQL(q, QStringLiteral("/*FILTRO*/"), U_Rel_Estoque_Novo_SQL::FiltroAmbos);
        flag = QStringLiteral("T");
        layout = familia ? ppReportAmbosFamilia.get() : ppReportAmbos.get();
    }

    // 8. Parameters, in this order.
    q.close();
    q.setParamFloat(QStringLiteral("IGNORA_ZERO"), Ignora_Zero ? 1 : 0);
    q.setParamFloat(QStringLiteral("CODIGO_ALMOXARIFADO"), Edit1->value());
    q.setParamFloat(QStringLiteral("CODIGO_FAMILIA"), Edit2->value());
    q.setParamFloat(QStringLiteral("CODIGO_GRUPO"), Edit3->value());
    q.setParamFloat(QStringLiteral("CODIGO_MATERIAL"), edtMaterial->value());
    q.setParamFloat(QStringLiteral("EMPRESA"), Edit5->value());
    q.setParamFloat(QStringLiteral("IDENTIFICACAO"), Edit4->value());
    q.setParamDate(QStringLiteral("DATA_INICIAL"), inicio.date());
    q.setParamDate(QStringLiteral("DATA_FINAL"), agora.date());
    q.setParamDate(QStringLiteral("DATA_BASE"), U_VORNE::DataHoraServidor().date());
    q.setParamText(QStringLiteral("FLAG"), flag);
    q.setParamFloat(QStringLiteral("MESES"), vorne::strToInt(ComboBox1->currentText()));
    q.setParamFloat(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), edtEndereco->value());
    q.setParamText(QStringLiteral("DURACAO"), RDuracao->itemIndex() == 1 ? QStringLiteral("M")
                                                                         : QStringLiteral("D"));
    q.setParamText(QStringLiteral("X"), Check_X->isChecked() ? QStringLiteral("X") : QString());
    q.setParamText(QStringLiteral("Y"), Check_Y->isChecked() ? QStringLiteral("Y") : QString());
    q.setParamText(QStringLiteral("Z"), Check_Z->isChecked() ? QStringLiteral("Z") : QString());
    q.setParamText(QStringLiteral("tipo"), CbMateriaisAtivos->isChecked() ? QStringLiteral("D")
                                                                          : QStringLiteral("B"));

    // 9.
    q.open();

    // 10. Group bands of the material layouts follow the break boxes; the groups keep
    // breaking either way.
    if (!familia) {
        const bool almox = cbAlmoxarifado->isChecked();
        const bool famGrupo = cbFamiliaGrupo->isChecked();
        const struct {
            Report *relatorio;
            const char *almoxCab, *almoxRod, *famCab, *famRod;
        } bandas[] = {
            {ppReportMin.get(), "ppGroupHeaderBand2", "ppGroupFooterBand2", "ppGroupHeaderBand4", "ppGroupFooterBand4"},
            {ppReportMax.get(), "ppGroupHeaderBand1", "ppGroupFooterBand1", "ppGroupHeaderBand3", "ppGroupFooterBand3"},
            {ppReportAmbos.get(), "ppGroupHeaderBand5", "ppGroupFooterBand5", "ppGroupHeaderBand6", "ppGroupFooterBand6"},
        };
        for (const auto &b : bandas) {
            b.relatorio->component<Band>(QLatin1String(b.almoxCab)).setVisible(almox);
            b.relatorio->component<Band>(QLatin1String(b.almoxRod)).setVisible(almox);
            b.relatorio->component<Band>(QLatin1String(b.famCab)).setVisible(famGrupo);
            b.relatorio->component<Band>(QLatin1String(b.famRod)).setVisible(famGrupo);
        }
    }

    for (const auto &coluna : SugestaoCompra)
        coluna->Aplicar(cbSugestaoCompra->isChecked());

    // 11. Output.
    if (Sender == static_cast<QObject *>(B_Visualiza)) {
        layout->setDeviceType(vorne::report::DeviceType::Screen);
        // The preview goes and the query closes however the preview ends.
        struct Liberar {
            vorne::db::Query &consulta;
            ~Liberar()
            {
                delete F_Preview;
                F_Preview = nullptr;
                consulta.close();
            }
        } liberar{q};
        F_Preview = new TF_Preview(this);
        F_Preview->Extras->SugestaoCompra = cbSugestaoCompra->isChecked();
        F_Preview->Execute(layout);
    } else {
        layout->setDeviceType(vorne::report::DeviceType::Printer);
        vorne::report::printReport(*layout, this);
    }
}

// ---------------------------------------------------------------------------------------------
// Handlers of the layouts

void TF_Rel_Estoque_Novo::CarregarLogotipo(Report &Relatorio, const QString &Imagem)
{
    auto &imagem = Relatorio.component<vorne::report::Image>(Imagem);
    // Fetched once in the life of the window, also when there was none to fetch.
    if (!imagem.isVisible() || imagem.tag() != 0)
        return;
    imagem.setTag(1);
    const std::optional<QImage> logo = U_VORNE::LogotipoEmpresa();
    imagem.setPicture(logo ? *logo : QImage());
}

void TF_Rel_Estoque_Novo::PreencherFiltros(Report &Relatorio, const QStringList &Valores)
{
    const auto codigo = [](const vorne::ui::NumberEdit *e, const QLabel *l) {
        return e->text().isEmpty() ? QStringLiteral("0 - ") + l->text()
                                   : e->text() + QStringLiteral(" - ") + l->text();
    };
    const auto numero = [](const vorne::ui::NumberEdit *e, const QLabel *l) {
        return vorne::floatToStr(e->value()) + QStringLiteral(" - ") + l->text();
    };
    const QString textos[] = {codigo(Edit5, Label6), codigo(Edit1, Label10), numero(edtEndereco, lblEndereco),
                              codigo(Edit2, Label11), codigo(Edit3, Label12), codigo(Edit4, Label3),
                              numero(edtMaterial, lblNomeMaterial)};
    for (int i = 0; i < Valores.size(); ++i)
        Relatorio.component<vorne::report::Label>(Valores[i]).setCaption(textos[i]);
}

void TF_Rel_Estoque_Novo::CorDiferenca(Report &Relatorio, Component &Sender)
{
    auto &texto = static_cast<vorne::report::Item &>(Sender);
    const QVariant v = Relatorio.currentValue(QStringLiteral("QTDE_P_ESTOQUE_MINIMO"));
    const double diferenca = v.isNull() ? 0 : v.toDouble();
    texto.setFontColor(diferenca < 0 ? QColor(255, 0, 0) : QColor(Qt::black));
}

void TF_Rel_Estoque_Novo::ppReportMinBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportMin, QStringLiteral("ppImage1"));
}

void TF_Rel_Estoque_Novo::ppReportMaxBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportMax, QStringLiteral("ppImage2"));
}

void TF_Rel_Estoque_Novo::ppReportAmbosBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportAmbos, QStringLiteral("ppImage3"));
}

void TF_Rel_Estoque_Novo::ppReportMinFamiliaBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportMinFamilia, QStringLiteral("ppImage4"));
}

void TF_Rel_Estoque_Novo::ppReportMaxFamiliaBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportMaxFamilia, QStringLiteral("ppImage5"));
}

void TF_Rel_Estoque_Novo::ppReportAmbosFamiliaBeforePrint(Component &)
{
    CarregarLogotipo(*ppReportAmbosFamilia, QStringLiteral("ppImage6"));
}

void TF_Rel_Estoque_Novo::ppHeaderBand1BeforePrint(Component &)
{
    PreencherFiltros(*ppReportMin, {QStringLiteral("ppLabel71"), QStringLiteral("ppLabel72"),
                                    QStringLiteral("ppLabel224"), QStringLiteral("ppLabel75"),
                                    QStringLiteral("ppLabel77"), QStringLiteral("ppLabel79"),
                                    QStringLiteral("ppLabelNomeMaterial1")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand2BeforePrint(Component &)
{
    PreencherFiltros(*ppReportMax, {QStringLiteral("ppLabel81"), QStringLiteral("ppLabel82"),
                                    QStringLiteral("ppLabel227"), QStringLiteral("ppLabel85"),
                                    QStringLiteral("ppLabel87"), QStringLiteral("ppLabel89"),
                                    QStringLiteral("ppLabelNomeMaterial2")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand3BeforePrint(Component &)
{
    PreencherFiltros(*ppReportAmbos, {QStringLiteral("ppLabel90"), QStringLiteral("ppLabel91"),
                                      QStringLiteral("ppLabel230"), QStringLiteral("ppLabel94"),
                                      QStringLiteral("ppLabel96"), QStringLiteral("ppLabel98"),
                                      QStringLiteral("ppLabelNomeMaterial3")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand4BeforePrint(Component &)
{
    PreencherFiltros(*ppReportMinFamilia, {QStringLiteral("ppLabel118"), QStringLiteral("ppLabel119"),
                                           QStringLiteral("ppLabel233"), QStringLiteral("ppLabel122"),
                                           QStringLiteral("ppLabel124"), QStringLiteral("ppLabel126"),
                                           QStringLiteral("ppLabelNomeMaterial4")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand5BeforePrint(Component &)
{
    PreencherFiltros(*ppReportMaxFamilia, {QStringLiteral("ppLabel152"), QStringLiteral("ppLabel153"),
                                           QStringLiteral("ppLabel236"), QStringLiteral("ppLabel156"),
                                           QStringLiteral("ppLabel158"), QStringLiteral("ppLabel160"),
                                           QStringLiteral("ppLabelNomeMaterial5")});
}

void TF_Rel_Estoque_Novo::ppHeaderBand6BeforePrint(Component &)
{
    PreencherFiltros(*ppReportAmbosFamilia, {QStringLiteral("ppLabel186"), QStringLiteral("ppLabel187"),
                                             QStringLiteral("ppLabel238"), QStringLiteral("ppLabel190"),
                                             QStringLiteral("ppLabel192"), QStringLiteral("ppLabel194"),
                                             QStringLiteral("ppLabelNomeMaterial6")});
}

void TF_Rel_Estoque_Novo::ppDBText85Print(Component &Sender)
{
    CorDiferenca(*ppReportMin, Sender);
}

void TF_Rel_Estoque_Novo::ppDBText86Print(Component &Sender)
{
    CorDiferenca(*ppReportAmbos, Sender);
}

void TF_Rel_Estoque_Novo::ppDBText82Print(Component &Sender)
{
    CorDiferenca(*ppReportMinFamilia, Sender);
}

void TF_Rel_Estoque_Novo::ppDBText87Print(Component &Sender)
{
    CorDiferenca(*ppReportAmbosFamilia, Sender);
}

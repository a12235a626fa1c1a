#include "report/U_Sugestao_Compra.h"

#include "platform/core/value.h"
#include "platform/report_engine/report.h"
#include "report/export/suggestion.h"

using namespace vorne::report;

namespace {

constexpr double Folga = 0.01; // mm: positions compare with this tolerance

DataText *CampoNome(Band &Detalhe)
{
    for (const auto &Item : Detalhe.items())
        if (Item->kind() == ComponentKind::DataText && static_cast<DataText *>(Item.get())->field() == QLatin1String("NOME"))
            return static_cast<DataText *>(Item.get());
    return nullptr;
}

} // namespace

TSugestaoCompraLayout::TSugestaoCompraLayout(Report &Relatorio) : m_relatorio(Relatorio)
{
    Band &Detalhe = Relatorio.detail();
    DataText *Nome = CampoNome(Detalhe);
    if (!Nome)
        return; // a layout without material names has no room to take
    const QRectF G = Nome->geometry();
    const double Direita = G.right();

    // The column captions: the page header's texts from just above the "Material" caption down.
    double TopoTitulos = 0;
    Band &Cabecalho = Relatorio.pageHeader();
    for (const auto &Item : Cabecalho.items()) {
        if (Item->kind() == ComponentKind::Label && static_cast<Label *>(Item.get())->caption() == QLatin1String("Material"))
            TopoTitulos = Item->geometry().top() - 4.5;
    }

    m_movidos.push_back({Nome, {G, QRectF(G.left(), G.top(), G.width() - Largura, G.height())}});
    double UltimaDireita = 0;
    const auto mover = [&](Band &Faixa, double Topo) {
        for (const auto &Item : Faixa.items()) {
            const QRectF R = Item->geometry();
            if (R.top() < Topo || R.left() < Direita - Folga)
                continue;
            m_movidos.push_back({Item.get(), {R, R.translated(-Largura, 0)}});
            UltimaDireita = std::max(UltimaDireita, R.right());
        }
    };
    if (TopoTitulos > 0)
        mover(Cabecalho, TopoTitulos);
    mover(Detalhe, 0);
    for (const auto &Grupo : Relatorio.groups()) {
        mover(Grupo->header(), 0);
        mover(Grupo->footer(), 0);
    }
    mover(Relatorio.summary(), 0);

    // The new column: right-aligned like the other figures, ending where the last column ended.
    const double Esquerda = UltimaDireita - Largura + 0.5;
    const double LarguraTexto = Largura - 0.5;
    QRectF Linha(Esquerda, 0.3, LarguraTexto, 3);
    QFont FonteDetalhe = Nome->font();
    for (const auto &Item : Detalhe.items()) {
        if (Item.get() != Nome && Item->geometry().left() >= Direita - Folga) {
            Linha.setTop(Item->geometry().top());
            Linha.setHeight(Item->geometry().height());
            FonteDetalhe = Item->font();
        }
    }
    auto &Valor = Detalhe.addItem<Label>(QStringLiteral("ppSugestaoCompra"));
    Valor.setGeometry(Linha);
    Valor.setFont(FonteDetalhe);
    Valor.setAlignment(Qt::AlignRight);
    Valor.setOnPrint(QStringLiteral("ppSugestaoCompraPrint"));
    m_novos.push_back(&Valor);
    Relatorio.setHandler(QStringLiteral("ppSugestaoCompraPrint"), [this, &Valor](Component &) {
        const auto v = [this](const char *Campo) { return m_relatorio.currentValue(QLatin1String(Campo)); };
        const double Quantidade = vorne::report_export::suggestedOrder(
            {v("ESTOQUE"), v("QUANTIDADE_PENDENTE"), v("QUANTIDADE_SOLICITADA"), v("ESTOQUE_MINIMO"), v("ESTOQUE_MAXIMO")});
        // As the other quantities print.
        Valor.setCaption(vorne::displayText(Quantidade, QStringLiteral("###,##0.000")));
    });

    if (TopoTitulos > 0) {
        // Two caption lines, like "Cons. Médio" over "Mensal". The break comes after "de": the
        // second line stands beside the one-line "Duração", and "Duração de Compra" read as
        // one caption; "Compra" alone leaves a clear gap, and the first line has the room.
        QFont FonteTitulo;
        double TopoMaterial = TopoTitulos + 4.5;
        for (const auto &Item : Cabecalho.items()) {
            if (Item->kind() == ComponentKind::Label && static_cast<Label *>(Item.get())->caption() == QLatin1String("Material")) {
                FonteTitulo = Item->font();
                TopoMaterial = Item->geometry().top();
            }
        }
        const char *Linhas[] = {"Sugestão de", "Compra"};
        for (int i = 0; i < 2; ++i) {
            auto &Titulo = Cabecalho.addItem<Label>(QStringLiteral("ppLabelSugestaoCompra%1").arg(i + 1));
            Titulo.setCaption(QString::fromUtf8(Linhas[i]));
            // The first line reaches over the top of the "Duração" column, where the page has
            // no caption: its text is wider than the column and would be cut.
            const double Alem = i == 0 ? 6 : 0;
            Titulo.setGeometry(QRectF(Esquerda - Alem, TopoMaterial - (1 - i) * 3.5, LarguraTexto + Alem, 3.4));
            Titulo.setFont(FonteTitulo);
            Titulo.setAlignment(Qt::AlignRight);
            m_novos.push_back(&Titulo);
        }
    }
    for (Label *Novo : m_novos)
        Novo->setVisible(false);
}

void TSugestaoCompraLayout::Aplicar(bool Ligar)
{
    if (Ligar == m_ligado)
        return;
    m_ligado = Ligar;
    for (const auto &[Item, Geometrias] : m_movidos)
        Item->setGeometry(Ligar ? Geometrias.second : Geometrias.first);
    for (Label *Novo : m_novos)
        Novo->setVisible(Ligar);
}

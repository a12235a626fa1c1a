#pragma once
// The column "Sugestão de Compra" on the printed page of a stock report layout, shown when the
// report window's "Sugerir quantidade de compra" is checked.
//
// The page is full across, so the column takes its room from the material name, the widest
// column: the name narrows by the new column's width and every column right of it moves left
// by as much (captions, detail texts, group and summary sums), so no column is lost. The new
// column stands at the right edge, where the last one ended. Unchecked, the layout is exactly
// as designed.

#include <QRectF>

#include <utility>
#include <vector>

namespace vorne::report {
class Item;
class Label;
class Report;
} // namespace vorne::report

class TSugestaoCompraLayout {
public:
    // Adds the (hidden) column and its on-print handler to Relatorio, which must outlive this.
    explicit TSugestaoCompraLayout(vorne::report::Report &Relatorio);

    // Shows the column (true) or restores the layout as designed (false).
    void Aplicar(bool Ligar);
    bool Ligado() const { return m_ligado; }

    // Width of the new column, in mm.
    static constexpr double Largura = 15;

private:
    vorne::report::Report &m_relatorio;
    // Items that move or narrow: their geometry as designed and with the column.
    std::vector<std::pair<vorne::report::Item *, std::pair<QRectF, QRectF>>> m_movidos;
    std::vector<vorne::report::Label *> m_novos;
    bool m_ligado = false;
};

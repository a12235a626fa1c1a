#pragma once
// Suggested order quantity by min–max replenishment.
//
// The stock position is what is in stock plus what is on its way: current stock + ordered
// and not yet received + requested and not yet attended. When that position is at or below
// the minimum, the suggestion is to order up to the maximum (maximum − position); otherwise
// nothing. Never negative (a maximum below the position, or none at all, suggests 0). A
// missing value (null) counts as 0, as the report's own figures do with NVL.

#include <QVariant>

namespace vorne::report_export {

struct StockPosition {
    QVariant current;   // ESTOQUE
    QVariant ordered;   // QUANTIDADE_PENDENTE: ordered, not received
    QVariant requested; // QUANTIDADE_SOLICITADA: requested, not attended
    QVariant minimum;   // ESTOQUE_MINIMO
    QVariant maximum;   // ESTOQUE_MAXIMO
};

// The quantity to order, rounded to the report's three decimals (so that 10 − 3.3 prints as
// 6.7, not 6.699999999999999).
double suggestedOrder(const StockPosition &p);

} // namespace vorne::report_export

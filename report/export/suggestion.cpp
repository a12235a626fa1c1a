/*
 * Computes the quantity to order for one stock position, taking nulls, unreadable values and
 * non-finite numbers as 0.
 */
#include "report/export/suggestion.h"

#include <cmath>

namespace vorne::report_export {

namespace {

double orZero(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

} // namespace

double suggestedOrder(const StockPosition &p)
{
    const double position = orZero(p.current) + orZero(p.ordered) + orZero(p.requested);
    // Equality still orders: stock 2 plus ordered 1 against minimum 3 and maximum 10 gives 7.
    if (position > orZero(p.minimum))
        return 0;
    const double quantity = std::round((orZero(p.maximum) - position) * 1000.0) / 1000.0;
    return quantity > 0 ? quantity : 0.0;
}

} // namespace vorne::report_export

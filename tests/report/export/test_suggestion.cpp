// The suggested order quantity (min–max replenishment) as a table of cases.

#include <gtest/gtest.h>

#include "report/export/suggestion.h"

using vorne::report_export::StockPosition;
using vorne::report_export::suggestedOrder;

namespace {

struct Case {
    const char *name;
    StockPosition position;
    double expected;
};

const QVariant none; // a null figure

const Case kCases[] = {
    // Position 2 + 3 + 1 = 6 is below the minimum 10: order up to 50.
    {"BelowMinimum", {2.0, 3.0, 1.0, 10.0, 50.0}, 44},
    // Exactly at the minimum still orders ("at or below").
    {"AtMinimum", {4.0, 4.0, 2.0, 10.0, 50.0}, 40},
    // Just above the minimum: nothing, however far from the maximum.
    {"AboveMinimum", {10.001, 0.0, 0.0, 10.0, 50.0}, 0},
    // Stock alone is low but orders on their way lift the position above the minimum.
    {"OrdersOnTheWayCount", {1.0, 20.0, 0.0, 10.0, 50.0}, 0},
    // Requested but not attended counts too.
    {"RequestsCount", {1.0, 0.0, 20.0, 10.0, 50.0}, 0},
    // Negative stock (issued before the entry was posted) widens the order.
    {"NegativeStock", {-5.0, 0.0, 0.0, 10.0, 50.0}, 55},
    // A maximum below the position would be a negative order: never negative.
    {"MaximumBelowPosition", {8.0, 0.0, 0.0, 10.0, 5.0}, 0},
    // Absent figures count as 0: position 0 <= minimum 0, order up to the maximum.
    {"NullsCountAsZero", {none, none, none, none, 12.0}, 12},
    {"NoMaximumNoOrder", {none, none, none, 3.0, none}, 0},
    // Figures with three decimals keep them, without binary noise.
    {"ThreeDecimals", {3.3, 0.0, 0.0, 5.0, 10.0}, 6.7},
    // Figures that arrive as integers or texts from the driver.
    {"IntegerAndTextFigures", {qlonglong(1), QStringLiteral("2"), qlonglong(0), 5.0, qlonglong(9)}, 6},
};

} // namespace

TEST(SuggestedOrder, FollowsMinMaxRule)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(suggestedOrder(c.position), c.expected);
    }
}

#pragma once
// What the report engine's benchmarks share: the stock report layout (stock_bench.json, with
// its handlers) over deterministic generated rows, and the process's CPU time.

#include <memory>

#include "platform/report_engine/pipeline.h"
#include "platform/report_engine/report.h"

namespace vorne::bench {

// `rows` deterministic stock rows: 4 warehouses, families and groups of 20 to 60 rows. The
// row `rareRow` (none when -1) is the only "Açúcar cristal 5 kg", a name no other row has.
void fillStockRows(vorne::report::MemoryPipeline &pipeline, int rows, int rareRow = -1);

// The stock report layout reading `pipeline`: a logo, the filter captions, the difference
// column red when negative.
std::unique_ptr<vorne::report::Report> makeStockReport(vorne::report::MemoryPipeline &pipeline);

// The process's CPU time in ms: the machine is shared, so wall-clock times carry other
// people's load; both are reported.
double processCpuMs();

} // namespace vorne::bench

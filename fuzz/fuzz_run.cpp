// libFuzzer target: arbitrary text translated and run on a tiny ERP database, rolled back.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzharness::runOne(data, size);
    return 0;
}

// libFuzzer target: the Oracle-dialect translator on arbitrary text.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzharness::translateOne(data, size);
    return 0;
}

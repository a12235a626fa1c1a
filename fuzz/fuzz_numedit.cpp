// libFuzzer target: keys and pastes into the preview's numeric page box.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzharness::editOne(data, size);
    return 0;
}

// libFuzzer target: any bytes as the deployment settings file.
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzharness::settingsOne(data, size);
    return 0;
}

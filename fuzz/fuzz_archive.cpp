// libFuzzer target: arbitrary bytes opened as a report archive, every page read and painted.
#include "fuzz/archive_harness.h"

#include <QtGlobal>

#include <cstdlib>

// Qt's warnings about odd fonts and images are expected for such inputs; a fatal one is not.
static void quiet(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type == QtFatalMsg)
        std::abort();
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzharness::readArchiveOne(data, size);
    return 0;
}

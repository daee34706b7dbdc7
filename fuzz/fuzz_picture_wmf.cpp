// Fuzz target: WMF metafile pictures decoded at a small fitted size.
#include "fuzz_picture_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::decodeWmf(fuzzBytes(data, size), kFuzzTarget);
    return 0;
}

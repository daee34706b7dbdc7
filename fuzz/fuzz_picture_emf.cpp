// Fuzz target: EMF metafile pictures decoded at a small fitted size.
#include "fuzz_picture_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::decodeEmf(fuzzBytes(data, size), kFuzzTarget);
    return 0;
}

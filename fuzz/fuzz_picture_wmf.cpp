#include "fuzz_picture_common.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    startPictureFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::decodeWmf(fuzzBytes(data, size), kFuzzTarget);
    return 0;
}

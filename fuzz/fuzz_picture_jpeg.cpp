// Fuzz target: JPEG pictures decoded both reduced to fit and at full size.
#include "fuzz_picture_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pictures::decodeJpeg(fuzzBytes(data, size), kFuzzTarget);
    pictures::decodeJpeg(fuzzBytes(data, size), QSize()); // full size, no DCT scaling
    return 0;
}

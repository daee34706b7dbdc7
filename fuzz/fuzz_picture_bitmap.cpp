// Fuzz target: BMP and ICO pictures, and the DIB bitmaps inside metafiles.
#include "fuzz_picture_common.h"

// BMP and ICO, and the DIB reader that metafiles use for their bitmaps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes = fuzzBytes(data, size);
    pictures::decodeBmp(bytes, kFuzzTarget);
    pictures::decodeIco(bytes, kFuzzTarget);
    pictures::imageFromPackedDib(bytes);
    return 0;
}

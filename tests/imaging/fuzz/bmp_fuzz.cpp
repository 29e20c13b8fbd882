// libFuzzer target: the bitmap reader, then every row conversion and the quarter downscale.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bmp_reader.h"
#include "imaging/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    imaging::Image image;
    std::string error;
    if (!imaging::ReadBmp(file, image, error)) return 0;
    if (static_cast<uint64_t>(image.width) * image.height > (uint64_t{1} << 22))
        return 0;  // keep runs fast
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        imaging::RowToRgb(image, y, row.data());
        imaging::RowToBits(image, y, 128, row.data());
    }
    imaging::Image quarter;
    imaging::DownscaleQuarter(image, false, quarter);
    return 0;
}

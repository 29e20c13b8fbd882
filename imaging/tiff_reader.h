// Reading page files in TIFF form: any TIFF that libtiff reads (its first image).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace imaging {

// Decodes the first image of a TIFF file. Bilevel images become Gray1, 8-bit grey Gray8,
// everything else Rgb24 (through libtiff's RGBA reader). Sizes are checked before any buffer is
// made.
bool ReadTiff(const std::vector<uint8_t>& file, Image& image, std::string& error);

}  // namespace imaging

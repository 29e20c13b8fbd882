// Reads Windows bitmap files (the printer driver's page files): 1, 4, 8, 16, 24 and 32 bits per
// pixel, bottom-up and top-down, BI_RGB and BI_BITFIELDS, with the core, info and V2 to V5
// headers. Every size and offset is checked against the data before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image.h"

namespace imaging {

// Decodes `file` (the whole file). A 24-bit BI_RGB bitmap keeps its bytes: the image takes the
// buffer over and points into it (Bgr24). Other depths become Rgb24, Gray8 (grey palettes) or
// Gray1 (a black-and-white palette). On failure returns false with a reason in `error`; `file`
// is then left as it was.
bool ReadBmp(std::vector<uint8_t>& file, Image& image, std::string& error);

// True when the data begins like a bitmap file.
bool LooksLikeBmp(const uint8_t* data, size_t size);

}  // namespace imaging

// libFuzzer target: TIFF loading as the engine does it, and the PDF writer's view of the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/tiff_reader.h"
#include "pdfimage/pdf_image.h"
#include "pdfimage/tiff_strips.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    imaging::Image image;
    std::string error;
    imaging::ReadTiff(file, image, error);
    // Small images only (each piece of a page too), so that a run tries many files.
    std::vector<pdfimage::TiffLayout> layouts;
    pdfimage::ReadTiffLayouts(file, 64, layouts, error);
    bool small = !layouts.empty() && layouts.size() < 64;
    for (const pdfimage::TiffLayout& l : layouts)
        small = small && static_cast<uint64_t>(l.width) * l.height <= (uint64_t{1} << 22) &&
                l.x + l.y < (int64_t{1} << 16);
    if (small) {
        pdfimage::PdfPicture picture;
        std::vector<uint8_t> workspace;
        pdfimage::MakePdfPicture(file, 1, 1, workspace, picture, error);
    }
    return 0;
}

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
    pdfimage::TiffLayout layout;
    if (pdfimage::ReadTiffLayout(file, layout, error) &&
        static_cast<uint64_t>(layout.width) * layout.height <= (uint64_t{1} << 22)) {
        pdfimage::PdfImage pdfImage;
        std::vector<uint8_t> workspace;
        pdfimage::MakePdfImage(file, 1, 1, workspace, pdfImage, error);
    }
    return 0;
}

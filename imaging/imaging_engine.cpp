#include "imaging/imaging_engine.h"

#include <cmath>

#include "imaging/bmp_reader.h"
#include "imaging/file_io.h"
#include "imaging/parallel.h"
#include "imaging/tiff_reader.h"
#include "imaging/tiff_stream.h"
#include "imaging/tiff_writer.h"

namespace imaging {

bool DecodeImage(std::vector<uint8_t>& file, Image& image, std::string& error) {
    if (LooksLikeBmp(file.data(), file.size())) return ReadBmp(file, image, error);
    if (LooksLikeTiff(file.data(), file.size())) return ReadTiff(file, image, error);
    error = "unknown image format";
    return false;
}

bool ImagingEngine::Load(const std::filesystem::path& path, int bitsPerPixel, std::string& error) {
    // The last page's memory takes the next page file: pages are alike, so no new memory is
    // touched page after page. A failed load leaves no image.
    std::vector<uint8_t> file = std::move(image_.storage);
    // After a downscale the full page's memory waits in spare_.
    if (spare_.capacity() > file.capacity()) file.swap(spare_);
    image_ = Image();
    // A page file is its pixels and a little more; the pixel limit bounds what is read.
    if (!fileio::ReadAll(path, kMaxPixelBytes + (uint64_t{1} << 20), file, error, PageThreads()))
        return false;
    Image loaded;
    if (!DecodeImage(file, loaded, error)) return false;
    image_ = std::move(loaded);
    bilevel_ = bitsPerPixel == 1;
    downscaled_ = false;
    return true;
}

bool ImagingEngine::Resize(int width, int height, std::string& error) {
    if (!HasImage()) {
        error = "no image";
        return false;
    }
    if (width <= 0 || height <= 0) {
        error = "bad size";
        return false;
    }
    // The last downscaled page's memory takes this one, and the full page's memory is kept for
    // the next load: large blocks that are freed go back to the system and cost page faults
    // when taken again, on every page (under Wine even more than natively).
    Image out;
    out.storage = std::move(spare_);
    const double xr = image_.xResolution, yr = image_.yResolution;
    if (!ResampleArea(image_, width, height, bilevel_, out, PageThreads())) {
        error = "cannot resize";
        return false;
    }
    out.xResolution = xr * width / image_.width;
    out.yResolution = yr * height / image_.height;
    downscaled_ = downscaled_ || width < image_.width || height < image_.height;
    spare_ = std::move(image_.storage);
    image_ = std::move(out);
    return true;
}

bool ImagingEngine::Encode(int bitsPerPixel, std::vector<uint8_t>& out, std::string& error) const {
    if (!HasImage()) {
        error = "no image";
        return false;
    }
    if (bitsPerPixel == 1) return WriteTiffG4(image_, Threshold(), PageThreads(), out, error);
    error = "unsupported bits per pixel";
    return false;
}

bool ImagingEngine::Save(const std::filesystem::path& path, int bitsPerPixel, std::string& error) {
    if (!HasImage()) {
        error = "no image";
        return false;
    }
    if (bitsPerPixel == 24) {
        // Streamed to the file: no second copy of a 25 MB page.
        return fileio::RewriteFile(
            path,
            [&](FILE* f, uint64_t& length) {
                return WriteTiffColour(image_, PageThreads(), layout_, f, length, error);
            },
            error);
    }
    std::vector<uint8_t> out;
    if (!Encode(bitsPerPixel, out, error)) return false;
    return fileio::RewriteFile(
        path,
        [&](FILE* f, uint64_t& length) {
            length = out.size();
            return out.empty() || std::fwrite(out.data(), 1, out.size(), f) == out.size();
        },
        error);
}

}  // namespace imaging

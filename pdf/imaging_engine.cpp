#include "pdf/imaging_engine.h"

#include <cmath>

#include "pdf/bmp_reader.h"
#include "pdf/file_io.h"
#include "pdf/tiff_io.h"

namespace imaging {

bool DecodeImage(std::vector<uint8_t>& file, Image& image, std::string& error) {
    if (LooksLikeBmp(file.data(), file.size())) return ReadBmp(file, image, error);
    if (LooksLikeTiff(file.data(), file.size())) return ReadTiff(file, image, error);
    error = "unknown image format";
    return false;
}

bool ImagingEngine::Load(const std::filesystem::path& path, int bitsPerPixel, std::string& error) {
    std::vector<uint8_t> file;
    // A page file is its pixels and a little more; the pixel limit bounds what is read.
    if (!fileio::ReadAll(path, kMaxPixelBytes + (uint64_t{1} << 20), file, error)) return false;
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
    Image out;
    const double xr = image_.xResolution, yr = image_.yResolution;
    if (!ResampleArea(image_, width, height, bilevel_, out)) {
        error = "cannot resize";
        return false;
    }
    out.xResolution = xr * width / image_.width;
    out.yResolution = yr * height / image_.height;
    downscaled_ = downscaled_ || width < image_.width || height < image_.height;
    image_ = std::move(out);
    return true;
}

bool ImagingEngine::Encode(int bitsPerPixel, std::vector<uint8_t>& out, std::string& error) const {
    if (!HasImage()) {
        error = "no image";
        return false;
    }
    if (bitsPerPixel == 1) return WriteTiffG4(image_, Threshold(), out, error);
    error = "unsupported bits per pixel";
    return false;
}

bool ImagingEngine::Save(const std::filesystem::path& path, int bitsPerPixel, std::string& error) {
    if (!HasImage()) {
        error = "no image";
        return false;
    }
    if (bitsPerPixel == 24) {
        // Streamed to the file row by row: no second copy of a 25 MB page. A scratch file, read
        // back at once and never kept: no flush to the disk.
        return fileio::ReplaceAtomically(
            path, [&](FILE* f) { return WriteTiffRgbRaw(image_, f, error); }, error, /*durable=*/false);
    }
    std::vector<uint8_t> out;
    if (!Encode(bitsPerPixel, out, error)) return false;
    return fileio::WriteAll(path, out.data(), out.size(), error, /*durable=*/false);
}

}  // namespace imaging

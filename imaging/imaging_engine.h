// The imaging engine behind CLead: loads a page file (BMP or TIFF), reduces it to black and white
// when asked, downscales, records the resolution and writes the temporary TIFF that the PDF
// library embeds without re-encoding.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/image.h"
#include "imaging/page_layout.h"

namespace imaging {

class ImagingEngine {
public:
    // Luminance below which a pixel becomes black. A downscaled page is thresholded higher, so
    // that a one-pixel line of the 300 dpi page (a quarter of a 4 x 4 box, grey 191) survives.
    static constexpr unsigned kThreshold = 128;
    static constexpr unsigned kDownscaledThreshold = 200;

    // Loads a BMP or TIFF page file. `bitsPerPixel` 1 asks for black and white: the page is kept
    // in grey (or as it is) until it is saved, so that a downscale sees the grey values. The
    // last image's memory is reused for the file; after a failed load there is no image.
    bool Load(const std::filesystem::path& path, int bitsPerPixel, std::string& error);
    bool HasImage() const { return !image_.empty(); }
    int Width() const { return image_.width; }
    int Height() const { return image_.height; }
    const Image& image() const { return image_; }

    // Resamples to width x height pixels (area averaging; the exact quarter is the fast path).
    bool Resize(int width, int height, std::string& error);

    void SetXResolution(double dpi) { image_.xResolution = dpi; }
    void SetYResolution(double dpi) { image_.yResolution = dpi; }
    double XResolution() const { return image_.xResolution; }
    double YResolution() const { return image_.yResolution; }

    // Writes the image as a TIFF: 24 bits per pixel asks for colour, uncompressed (the PDF
    // library compresses it once, with PNG row filters that a TIFF cannot carry), laid out in
    // pieces of indices into their colours and of RGB (tiff_writer.h); or 1 bit per pixel
    // CCITT G4 (embedded by the PDF library as it is). The file is a scratch file, written over
    // an existing one in place.
    bool Save(const std::filesystem::path& path, int bitsPerPixel, std::string& error);
    // The 1-bit TIFF, in memory.
    bool Encode(int bitsPerPixel, std::vector<uint8_t>& out, std::string& error) const;

    // The threshold a 1-bit save applies now.
    unsigned Threshold() const { return downscaled_ ? kDownscaledThreshold : kThreshold; }

private:
    Image image_;
    std::vector<uint8_t> spare_;  // memory of the image before the last resize
    PageLayout layout_;           // the last colour page's pieces and indices, memory kept
    bool bilevel_ = false;
    bool downscaled_ = false;
};

// Decodes a page file held in memory (BMP or TIFF by its first bytes).
bool DecodeImage(std::vector<uint8_t>& file, Image& image, std::string& error);

}  // namespace imaging

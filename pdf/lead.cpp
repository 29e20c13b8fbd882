/*
 * Forwards each operation of the control to the imaging engine. Calls that need an image begin
 * with RequireImage, and each failure stores a message in error_ before throwing
 * CLeadDispatchError; LoadImageFile instead reports failure by returning 1, with its message in
 * error_.
 */
#include "pdf/lead.h"

#include <cmath>
#include <filesystem>

namespace {

short ToShort(double v) {
    // Out-of-range values and NaN, which fails every comparison, give 0; others round half away
    // from zero, so 299.5 becomes 300.
    if (!(v >= -32768.0 && v <= 32767.0)) return 0;
    return static_cast<short>(std::lround(v));
}

}  // namespace

void CLead::RequireImage(const char* operation) {
    if (!engine_.HasImage()) {
        error_ = std::string(operation) + ": no image loaded";
        throw CLeadDispatchError(error_);
    }
}

float CLead::GetImageWidth() {
    RequireImage("GetImageWidth");
    return static_cast<float>(engine_.Width());
}

float CLead::GetImageHeight() {
    RequireImage("GetImageHeight");
    return static_cast<float>(engine_.Height());
}

short CLead::GetXResolution() {
    RequireImage("GetXResolution");
    return ToShort(engine_.XResolution());
}

void CLead::SetXResolution(short dpi) {
    RequireImage("SetXResolution");
    // Zero and negative resolutions are rejected before the engine is touched.
    if (dpi <= 0) throw CLeadDispatchError(error_ = "SetXResolution: resolution must be positive");
    engine_.SetXResolution(dpi);
}

short CLead::GetYResolution() {
    RequireImage("GetYResolution");
    return ToShort(engine_.YResolution());
}

void CLead::SetYResolution(short dpi) {
    RequireImage("SetYResolution");
    if (dpi <= 0) throw CLeadDispatchError(error_ = "SetYResolution: resolution must be positive");
    engine_.SetYResolution(dpi);
}

void CLead::SetProperty56(short) {
    RequireImage("property 56");
}

short CLead::Method274() {
    RequireImage("method 274");
    return 0;
}

// Only the path and bitsPerPixel reach the engine; the other arguments are ignored.
short CLead::SaveImageFile(const std::wstring& path, short, short bitsPerPixel, short, short) {
    RequireImage("SaveImageFile");
    std::string why;
    if (!engine_.Save(std::filesystem::path(path), bitsPerPixel, why)) {
        error_ = "SaveImageFile: " + why;
        throw CLeadDispatchError(error_);
    }
    return 0;
}

short CLead::ResizeImage(float width, float height, short) {
    RequireImage("ResizeImage");
    // Written as a negated range so that NaN also fails the check.
    if (!(width >= 1 && height >= 1 && width <= 1e9f && height <= 1e9f)) {
        error_ = "ResizeImage: bad size";
        throw CLeadDispatchError(error_);
    }
    // Round up, tolerating float noise: 2550 x 0.25 = 637.5 asks for 638 columns.
    const int w = static_cast<int>(std::ceil(static_cast<double>(width) - 1e-4));
    const int h = static_cast<int>(std::ceil(static_cast<double>(height) - 1e-4));
    std::string why;
    if (!engine_.Resize(w, h, why)) {
        error_ = "ResizeImage: " + why;
        throw CLeadDispatchError(error_);
    }
    return 0;
}

short CLead::LoadImageFile(const std::wstring& path, short bitsPerPixel, short, short) {
    std::string why;
    try {
        // Exceptions thrown while loading end in the same return of 1, with their text as the
        // reason.
        if (engine_.Load(std::filesystem::path(path), bitsPerPixel, why)) return 0;
    } catch (const std::exception& e) {
        why = e.what();
    }
    error_ = "LoadImageFile: " + why;
    return 1;
}

// CLead: the program's wrapper of the imaging control. It offers the operations of the
// control's dispatch table with their names and argument lists, and calls our imaging engine
// directly: no COM and no window. Where the control would raise a dispatch exception (no image,
// a call the engine rejects), CLead throws CLeadDispatchError, which page imaging catches.
#pragma once

#include <stdexcept>
#include <string>

#include "imaging/imaging_engine.h"

class CLeadDispatchError : public std::runtime_error {
public:
    explicit CLeadDispatchError(const std::string& what) : std::runtime_error(what) {}
};

class CLead {
public:
    CLead() = default;
    virtual ~CLead() = default;
    CLead(const CLead&) = delete;
    CLead& operator=(const CLead&) = delete;

    // Dispatch id 10 / 11: size of the current image in pixels.
    float GetImageWidth();
    float GetImageHeight();
    // 37 / 38: resolution in dots per inch.
    short GetXResolution();
    void SetXResolution(short dpi);
    short GetYResolution();
    void SetYResolution(short dpi);
    // Property 56, written with 3 after each load, and method 274, called after each load: they
    // belong to the control and mean nothing more here than that an image must be loaded.
    void SetProperty56(short value);
    short Method274();
    // 289: writes the current image as a TIFF file: `bitsPerPixel` 24 (colour) or 1 (black and
    // white). The format code (6 or 29 in the program) and the last two arguments are accepted
    // as they come. Returns 0; a failure throws.
    short SaveImageFile(const std::wstring& path, short format, short bitsPerPixel, short quality,
                        short flags);
    // 307: resamples the current image to width x height pixels (fractions round up, so that a
    // quarter of an odd size keeps its last partial column and row). Returns 0; a failure throws.
    short ResizeImage(float width, float height, short flags);
    // 310: loads an image file: `bitsPerPixel` 1 for black and white, 0 as the file has it.
    // Returns 0 on success, 1 when the file cannot be loaded (this result is examined; it does
    // not throw).
    short LoadImageFile(const std::wstring& path, short bitsPerPixel, short page, short flags);

    // Why the last call failed.
    const std::string& LastError() const { return error_; }
    imaging::ImagingEngine& engine() { return engine_; }

private:
    void RequireImage(const char* operation);
    imaging::ImagingEngine engine_;
    std::string error_;
};

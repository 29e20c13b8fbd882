// A bitmap loaded from resources as a device-independent section, with a palette made for it,
// painted through DrawDib (palette-aware, stretches) or a plain block copy.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <vfw.h>

#include "framework/handles.h"
#include "ui/palette.h"

// Beside the other owners in framework/handles.h, but kept here: only this class needs vfw.h.
struct DrawDibTraits {
    static HDRAWDIB Invalid() { return nullptr; }
    static bool IsValid(HDRAWDIB h) { return h != nullptr; }
    static bool Close(HDRAWDIB h) { return ::DrawDibClose(h) != FALSE; }
};
using UniqueDrawDib = fw::UniqueHandle<HDRAWDIB, DrawDibTraits>;

class CDib {
public:
    CDib() = default;
    ~CDib() { DeleteObject(); }
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Loads bitmap resource `id` of `instance` as a section and attaches it.
    BOOL Load(HINSTANCE instance, UINT id);
    // Takes ownership of `bitmap` (a bitmap held before is released), reads its header and
    // builds its palette. FALSE for a null or unreadable handle (the object is then empty), or
    // when the palette could not be made (the bitmap stays attached).
    BOOL Attach(HBITMAP bitmap);
    // Releases the bitmap, the palette and the DrawDib handle; the result is that of deleting
    // the bitmap.
    BOOL DeleteObject();
    // A logical palette of the colour table, or a halftone palette when there is none.
    BOOL BuildPalette(CPalette& palette);

    // Paints the bitmap into `dc`. Rectangles are optional; without a source the whole bitmap,
    // without a destination the source's rectangle. `pal` null means the bitmap's own palette;
    // without `foreground` it is selected as a background palette. 0 when nothing is attached.
    BOOL Draw(HDC dc, const RECT* destination, const RECT* source, BOOL useDrawDib, CPalette* pal,
              BOOL foreground);

    HBITMAP GetSafeHandle() const { return bitmap_.get(); }
    const BITMAP& header() const { return header_; }
    CPalette& palette() { return palette_; }
    HDRAWDIB drawDibHandle() const { return drawDib_.get(); }

private:
    fw::UniqueBitmap bitmap_;
    BITMAP header_{};
    CPalette palette_;
    UniqueDrawDib drawDib_;
};

// Copies up to `maximum` colour-table entries of the dib's section; returns how many.
UINT GetDibColorTable(const CDib& dib, RGBQUAD* colours, UINT maximum);
// Copies (same sizes) or stretches (colour on colour) a bitmap into `dc`.
BOOL DrawBitmap(HDC dc, HBITMAP bitmap, const RECT* destination, const RECT* source);
// Width and height, or 0 by 0 when the handle cannot be read.
SIZE GetBitmapSize(HBITMAP bitmap);

/*
 * CDib owns a section bitmap together with its BITMAP header, a palette built from it, and a
 * DrawDib handle opened on first use. Load and Attach fill these, and DeleteObject clears all of
 * them. Draw selects and realizes a palette, then paints through DrawDib or through DrawBitmap's
 * block copy. GetDibColorTable reads a section's colours by selecting it into a memory DC made
 * compatible with the screen; BuildPalette and the DrawDib path both rely on it.
 */
#include "ui/dib.h"

#include <cstddef>
#include <memory>
#include <new>

BOOL CDib::Load(HINSTANCE instance, UINT id) {
    auto bitmap = static_cast<HBITMAP>(::LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0,
                                                    0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
    return Attach(bitmap);
}

BOOL CDib::Attach(HBITMAP bitmap) {
    // The earlier bitmap is released first, so a failed Attach leaves the object empty rather than
    // still holding the old picture.
    DeleteObject();
    if (bitmap == nullptr) return FALSE;
    bitmap_.reset(bitmap);
    // header_ must be filled completely, since Draw later passes its bmBits to DrawDibDraw as the
    // pixel data.
    if (::GetObjectW(bitmap, sizeof(header_), &header_) != sizeof(header_)) {
        DeleteObject();
        return FALSE;
    }
    palette_.DeleteObject();
    return BuildPalette(palette_);
}

BOOL CDib::DeleteObject() {
    palette_.DeleteObject();
    drawDib_.reset();
    header_ = BITMAP{};
    return bitmap_.close();
}

BOOL CDib::BuildPalette(CPalette& palette) {
    RGBQUAD table[256];
    UINT n = GetDibColorTable(*this, table, 256);
    if (n > 0) {
        // LOGPALETTE ends in a one-entry array, so its real size is the header up to palPalEntry
        // plus n entries. For example, 16 colours need that offset plus 16 * sizeof(PALETTEENTRY)
        // bytes.
        size_t bytes = offsetof(LOGPALETTE, palPalEntry) + n * sizeof(PALETTEENTRY);
        std::unique_ptr<unsigned char[]> room(new (std::nothrow) unsigned char[bytes]);
        if (!room) return FALSE;
        auto* logical = reinterpret_cast<LOGPALETTE*>(room.get());
        logical->palVersion = 0x300;
        logical->palNumEntries = static_cast<WORD>(n);
        for (UINT i = 0; i < n; ++i)
            logical->palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
        return palette.Attach(::CreatePalette(logical));
    }
    // With no colour table, as for a section deeper than 8 bits, a halftone palette for the screen
    // is used instead.
    fw::ScopedWindowDc screen(nullptr);
    return palette.Attach(::CreateHalftonePalette(screen.get()));
}

BOOL CDib::Draw(HDC dc, const RECT* destination, const RECT* source, BOOL useDrawDib, CPalette* pal,
                BOOL foreground) {
    if (!bitmap_) return FALSE;
    fw::ScopedSelectPalette selected(dc, (pal != nullptr ? pal : &palette_)->GetSafeHandle(),
                                     !foreground);
    ::RealizePalette(dc);
    if (!useDrawDib) return DrawBitmap(dc, GetSafeHandle(), destination, source);

    const RECT whole{0, 0, -1, -1};  // an extent of -1 is the bitmap's full width or height
    const RECT& src = source != nullptr ? *source : whole;
    const RECT& dst = destination != nullptr ? *destination : src;
    // The DrawDib handle is opened on the first DrawDib paint and then kept until DeleteObject
    // releases it.
    if (!drawDib_) drawDib_.reset(::DrawDibOpen());
    if (!drawDib_) return FALSE;
    DIBSECTION section{};
    if (::GetObjectW(GetSafeHandle(), sizeof(section), &section) != sizeof(section)) return FALSE;
    // The header is followed directly by room for 256 colours, so DrawDibDraw sees a whole
    // BITMAPINFO. Colour entries that GetDibColorTable does not fill stay zero from info{}.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header = section.dsBmih;
    GetDibColorTable(*this, info.colours, 256);
    return ::DrawDibDraw(drawDib_.get(), dc, dst.left, dst.top, dst.right - dst.left,
                         dst.bottom - dst.top, &info.header, header_.bmBits, src.left, src.top,
                         src.right - src.left, src.bottom - src.top,
                         foreground ? 0 : DDF_BACKGROUNDPAL);
}

UINT GetDibColorTable(const CDib& dib, RGBQUAD* colours, UINT maximum) {
    // An empty dib yields zero entries without creating any DC.
    if (dib.GetSafeHandle() == nullptr) return 0;
    fw::ScopedWindowDc screen(nullptr);
    fw::UniqueMemoryDc memory(::CreateCompatibleDC(screen.get()));
    if (!memory) return 0;
    // The colour table can only be read while the section is selected into a DC.
    fw::ScopedSelectObject selected(memory.get(), dib.GetSafeHandle());
    return ::GetDIBColorTable(memory.get(), 0, maximum, colours);
}

BOOL DrawBitmap(HDC dc, HBITMAP bitmap, const RECT* destination, const RECT* source) {
    SIZE size = GetBitmapSize(bitmap);
    const RECT whole{0, 0, size.cx, size.cy};
    const RECT& src = source != nullptr ? *source : whole;
    const RECT& dst = destination != nullptr ? *destination : src;
    fw::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    if (!memory) return FALSE;
    fw::ScopedSelectObject selected(memory.get(), bitmap);
    int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    int sw = src.right - src.left, sh = src.bottom - src.top;
    // Equal sizes take a plain block copy. Otherwise the bitmap is stretched with COLORONCOLOR,
    // which drops or repeats rows and columns instead of blending them.
    if (dw == sw && dh == sh)
        return ::BitBlt(dc, dst.left, dst.top, dw, dh, memory.get(), src.left, src.top, SRCCOPY);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    return ::StretchBlt(dc, dst.left, dst.top, dw, dh, memory.get(), src.left, src.top, sw, sh,
                        SRCCOPY);
}

SIZE GetBitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    // Anything short of a full BITMAP read counts as unreadable.
    if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof(info), &info) != sizeof(info))
        return {0, 0};
    return {info.bmWidth, info.bmHeight};
}

// Pictures and palettes: palettes made for bitmaps, both drawing paths, and the palette hook.
#include "ui/dib.h"

#include <windows.h>

#include <vector>

#include <gtest/gtest.h>

#include "tests/ui/ui_test_res.h"
#include "ui/pal_msg_handler.h"

namespace {

// A section of `bits` per pixel with `colours` in its colour table (none for 24 bits).
HBITMAP MakeSection(int width, int height, int bits, const std::vector<RGBQUAD>& colours,
                    void** pixels, bool topDown = true) {
    // The header is followed by room for 256 table entries, so the block can pass as a BITMAPINFO
    // for any depth up to 8 bits. The braces zero it, so compression is BI_RGB and every unset
    // field is 0.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD table[256];
    } info{};
    info.header.biSize = sizeof(info.header);
    info.header.biWidth = width;
    // A negative height gives a top-down section, with image row 0 first in memory; a positive
    // height stores rows bottom-up.
    info.header.biHeight = topDown ? -height : height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    // For the 24-bit callers `colours` is empty, so this is 0 and no table follows the header.
    info.header.biClrUsed = static_cast<DWORD>(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) info.table[i] = colours[i];
    // With DIB_RGB_COLORS the table holds plain RGB values and no device context is needed.
    // `pixels` receives the address of the bits. A null return reaches the callers, which assert
    // on Attach.
    return ::CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, pixels,
                              nullptr, 0);
}

// A 32-bit drawing surface, cleared to black.
class Canvas {
public:
    // Members initialise in declaration order, so `pixels_` is set to null before the `bitmap_`
    // initialiser writes the section's bits address into it. That is why `pixels_` is declared
    // first.
    Canvas(int width, int height)
        : dc_(::CreateCompatibleDC(nullptr)),
          bitmap_(MakeSection(width, height, 32, {}, reinterpret_cast<void**>(&pixels_))),
          selected_(dc_.get(), bitmap_.get()),
          width_(width) {}
    HDC dc() const { return dc_.get(); }
    // 0x00RRGGBB
    DWORD At(int x, int y) const {
        ::GdiFlush();
        // GdiFlush makes batched GDI drawing reach the bits before they are read. The section is
        // top-down, so row y starts at y * width; on a 16-wide canvas, (3, 2) is element 35. The
        // mask drops the top byte.
        return pixels_[y * width_ + x] & 0xFFFFFF;
    }

private:
    // In this order: the bitmap is deselected before it is deleted, and both before the context.
    DWORD* pixels_ = nullptr;
    fw::UniqueMemoryDc dc_;
    fw::UniqueBitmap bitmap_;
    fw::ScopedSelectObject selected_;
    int width_;
};

// These are 0x00RRGGBB, the layout Canvas::At returns and MakeQuadrants splits into bytes, not
// COLORREF's 0x00BBGGRR.
constexpr DWORD kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

// 4 by 4, quadrants red (top left), green (top right), blue (bottom left), white; bottom-up,
// as resources load.
HBITMAP MakeQuadrants() {
    BYTE* pixels = nullptr;
    // Four pixels of 3 bytes make 12-byte rows, already a multiple of 4, so no row padding is
    // needed.
    HBITMAP bitmap = MakeSection(4, 4, 24, {}, reinterpret_cast<void**>(&pixels), false);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            DWORD c = y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite);
            // The rows are stored bottom-up, so image row y lives in memory row 3 - y. For
            // example, x = 2 and y = 0 gives 36 + 6 = byte 42.
            BYTE* p = pixels + (3 - y) * 12 + x * 3;  // 12 bytes a row: no padding needed
            // A 24-bit pixel is stored blue, green, red, so the low byte of 0x00RRGGBB goes first.
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    }
    return bitmap;
}

// For a palette, GetObjectW writes its entry count as a WORD. A null palette leaves the count at
// 0, so the result is empty.
std::vector<PALETTEENTRY> Entries(HPALETTE palette) {
    WORD count = 0;
    ::GetObjectW(palette, sizeof(count), &count);
    std::vector<PALETTEENTRY> entries(count);
    ::GetPaletteEntries(palette, 0, count, entries.data());
    return entries;
}

// A 24-bit section has no colour table, so the palette built for it must match the screen's
// halftone palette entry for entry. Only red, green and blue are compared; the flags are not.
TEST(Dib, TrueColourBitmapGetsTheHalftonePalette) {
    CDib dib;
    void* pixels = nullptr;
    ASSERT_TRUE(dib.Attach(MakeSection(8, 8, 24, {}, &pixels)));
    EXPECT_EQ(dib.header().bmWidth, 8);
    EXPECT_EQ(dib.header().bmBitsPixel, 24);
    EXPECT_EQ(dib.header().bmBits, pixels);

    fw::ScopedWindowDc screen(nullptr);
    fw::UniquePalette halftone(::CreateHalftonePalette(screen.get()));
    std::vector<PALETTEENTRY> expected = Entries(halftone.get()),
                              got = Entries(dib.palette().GetSafeHandle());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].peRed, expected[i].peRed) << i;
        EXPECT_EQ(got[i].peGreen, expected[i].peGreen) << i;
        EXPECT_EQ(got[i].peBlue, expected[i].peBlue) << i;
    }
}

TEST(Dib, ColourTableBecomesALogicalPaletteInTableOrder) {
    for (int bits : {1, 4, 8}) {
        // For 1, 4 and 8 bits, the table is full: 2, 16 and 256 entries.
        int n = 1 << bits;
        std::vector<RGBQUAD> table(n);
        // RGBQUAD is ordered blue, green, red, reserved. The casts wrap, so for i = 255 blue is
        // 1785 mod 256 = 249.
        for (int i = 0; i < n; ++i)
            table[i] = {static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i), static_cast<BYTE>(i),
                        0x55};  // a reserved byte that must not reach the flags
        CDib dib;
        void* pixels = nullptr;
        ASSERT_TRUE(dib.Attach(MakeSection(16, 4, bits, table, &pixels))) << n;
        RGBQUAD copied[256];
        // The colour table read back from the attached section has exactly n entries.
        EXPECT_EQ(GetDibColorTable(dib, copied, 256), static_cast<UINT>(n));
        std::vector<PALETTEENTRY> entries = Entries(dib.palette().GetSafeHandle());
        ASSERT_EQ(entries.size(), static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(entries[i].peRed, table[i].rgbRed) << n << ":" << i;
            EXPECT_EQ(entries[i].peGreen, table[i].rgbGreen) << n << ":" << i;
            EXPECT_EQ(entries[i].peBlue, table[i].rgbBlue) << n << ":" << i;
            EXPECT_EQ(entries[i].peFlags, 0) << n << ":" << i;
        }
    }
}

// The bitmap loads as a 506 by 250, 24-bit section with a palette. A failing Load then empties the
// object, deletes the bitmap it held and leaves nothing for DeleteObject to free.
TEST(Dib, LoadsTheSectionFromResourcesAndEmptiesOnFailure) {
    CDib dib;
    ASSERT_TRUE(dib.Load(::GetModuleHandleW(nullptr), IDB_SKIN_BACKGROUND));
    EXPECT_EQ(dib.header().bmWidth, 506);
    EXPECT_EQ(dib.header().bmHeight, 250);
    EXPECT_EQ(dib.header().bmBitsPixel, 24);
    EXPECT_NE(dib.header().bmBits, nullptr);  // a section, not a device bitmap
    EXPECT_NE(dib.palette().GetSafeHandle(), nullptr);
    SIZE size = GetBitmapSize(dib.GetSafeHandle());
    EXPECT_EQ(size.cx, 506);
    EXPECT_EQ(size.cy, 250);

    HBITMAP old = dib.GetSafeHandle();
    EXPECT_FALSE(dib.Load(::GetModuleHandleW(nullptr), 999));
    EXPECT_EQ(dib.GetSafeHandle(), nullptr);
    EXPECT_EQ(dib.palette().GetSafeHandle(), nullptr);
    EXPECT_EQ(dib.header().bmWidth, 0);
    EXPECT_EQ(::GetObjectType(old), 0u);  // the bitmap held before was released
    EXPECT_FALSE(dib.DeleteObject());
    SIZE none = GetBitmapSize(nullptr);
    EXPECT_EQ(none.cx + none.cy, 0);
}

// With no destination, the picture is drawn at the origin at its own size. `quarterUp` stretches
// the 4 by 4 picture to 8 by 8 at (4, 4), so canvas (11, 4) maps to source ((11 - 4) / 2, 0) = (3,
// 0), which is green. `topRight` is the green quadrant, copied unscaled to (12, 12). Every case
// expects the bottom-up picture to come out upright.
TEST(Dib, DrawsThroughDrawDibAndTheBlockCopy) {
    const RECT quarterUp{4, 4, 12, 12}, sameSize{10, 0, 14, 4}, topRight{2, 0, 4, 2},
        corner{12, 12, 14, 14};
    const struct {
        const char* name;
        BOOL drawDib;
        const RECT* destination;
        const RECT* source;
        POINT probes[3];
        DWORD expected[3];
    } cases[] = {
        {"drawdib whole", TRUE, nullptr, nullptr, {{0, 0}, {3, 3}, {4, 4}}, {kRed, kWhite, kBlack}},
        {"drawdib stretched",
         TRUE,
         &quarterUp,
         nullptr,
         {{4, 4}, {11, 11}, {3, 3}},
         {kRed, kWhite, kBlack}},
        {"copy whole", FALSE, nullptr, nullptr, {{0, 0}, {3, 0}, {0, 3}}, {kRed, kGreen, kBlue}},
        {"copy same size",
         FALSE,
         &sameSize,
         nullptr,
         {{10, 0}, {13, 3}, {9, 0}},
         {kRed, kWhite, kBlack}},
        {"copy stretched",
         FALSE,
         &quarterUp,
         nullptr,
         {{4, 4}, {11, 4}, {11, 11}},
         {kRed, kGreen, kWhite}},
        {"copy part",
         FALSE,
         &corner,
         &topRight,
         {{12, 12}, {13, 13}, {11, 11}},
         {kGreen, kGreen, kBlack}},
    };
    for (const auto& c : cases) {
        CDib dib;
        ASSERT_TRUE(dib.Attach(MakeQuadrants()));
        Canvas canvas(16, 16);
        EXPECT_TRUE(dib.Draw(canvas.dc(), c.destination, c.source, c.drawDib, nullptr, FALSE))
            << c.name;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(canvas.At(c.probes[i].x, c.probes[i].y), c.expected[i])
                << c.name << " at " << c.probes[i].x << "," << c.probes[i].y;
        // The palette selected for the draw is put back.
        EXPECT_EQ(::GetCurrentObject(canvas.dc(), OBJ_PAL), ::GetStockObject(DEFAULT_PALETTE))
            << c.name;
    }
}

// Draw fails while no bitmap is attached and makes no DrawDib handle. The first successful DrawDib
// draw creates the handle, later draws reuse it, and DeleteObject frees it along with the bitmap
// and clears the header.
TEST(Dib, DrawDibHandleLivesFromTheFirstDrawUntilDeleteObject) {
    CDib dib;
    Canvas canvas(8, 8);
    EXPECT_FALSE(dib.Draw(canvas.dc(), nullptr, nullptr, TRUE, nullptr, TRUE));  // nothing attached
    EXPECT_EQ(dib.drawDibHandle(), nullptr);
    ASSERT_TRUE(dib.Attach(MakeQuadrants()));
    ASSERT_TRUE(dib.Draw(canvas.dc(), nullptr, nullptr, TRUE, nullptr, TRUE));
    HDRAWDIB first = dib.drawDibHandle();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(dib.Draw(canvas.dc(), nullptr, nullptr, TRUE, &dib.palette(), FALSE));
    EXPECT_EQ(dib.drawDibHandle(), first);
    HBITMAP bitmap = dib.GetSafeHandle();
    EXPECT_TRUE(dib.DeleteObject());
    EXPECT_EQ(dib.drawDibHandle(), nullptr);
    EXPECT_EQ(::GetObjectType(bitmap), 0u);
    EXPECT_EQ(dib.header().bmWidth, 0);
}

// The palette hook, with its realizations counted.
class CountingPalHandler : public CPalMsgHandler {
public:
    // The hook calls DoRealizePalette once for each realization, so this records the order and the
    // foreground flag of each one.
    std::vector<BOOL> realized;  // the foreground flag of each realization

protected:
    // The flag is recorded first, then the base realization still runs, so counting does not
    // change what the hook does.
    int DoRealizePalette(BOOL foreground) override {
        realized.push_back(foreground);
        return CPalMsgHandler::DoRealizePalette(foreground);
    }
};

class FocusWnd : public CWnd {
public:
    // Registering again for the second window fails because the class already exists, and CreateEx
    // uses the existing class. The window is visible so it can take the focus and come to the
    // foreground.
    FocusWnd() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiPaletteTestWindow";
        ::RegisterClassW(&wc);
        CreateEx(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                 nullptr, nullptr);
    }
    ~FocusWnd() override { DestroyWindow(); }
    std::vector<UINT> seen;

protected:
    // Only these three messages are recorded, to show which ones the hook keeps from the window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SETFOCUS || message == WM_QUERYNEWPALETTE || message == WM_PALETTECHANGED)
            seen.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(PalMsgHandler, RealizesOnThePaletteMessagesButNotForItsOwnChange) {
    FocusWnd window, other;
    CDib dib;
    ASSERT_TRUE(dib.Load(::GetModuleHandleW(nullptr), IDB_SKIN_BACKGROUND));
    CountingPalHandler handler;
    handler.palette = &dib.palette();
    ASSERT_TRUE(handler.HookWindow(&window));
    // Messages sent while the hook was being installed are dropped, so only the later ones count.
    window.seen.clear();

    ::ValidateRect(window.m_hWnd, nullptr);
    // wParam names the window whose palette changed. When that is the hooked window itself,
    // nothing is realized, so its own realization does not start another.
    window.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(window.m_hWnd));
    EXPECT_TRUE(handler.realized.empty());
    // A change made by another window gives one background realization (FALSE).
    window.SendMessage(WM_PALETTECHANGED, reinterpret_cast<WPARAM>(other.m_hWnd));
    EXPECT_EQ(handler.realized, (std::vector<BOOL>{FALSE}));
    // A true-colour display changes no entry, and an unchanged palette repaints nothing.
    EXPECT_FALSE(::GetUpdateRect(window.m_hWnd, nullptr, FALSE));

    // WM_QUERYNEWPALETTE returns TRUE and realizes in the foreground.
    EXPECT_EQ(window.SendMessage(WM_QUERYNEWPALETTE), TRUE);
    EXPECT_EQ(handler.realized, (std::vector<BOOL>{FALSE, TRUE}));
    // Neither palette message reaches the window itself.
    EXPECT_TRUE(window.seen.empty());

    // Realizations are cleared before the focus moves, and `seen` is cleared once `other` holds
    // the focus. Only what the return of the focus causes is checked.
    handler.realized.clear();
    ::SetFocus(other.m_hWnd);
    window.seen.clear();
    ::SetFocus(window.m_hWnd);
    // Taking the focus also activated the window, which asks for its palette once more.
    ASSERT_FALSE(handler.realized.empty());
    for (BOOL foreground : handler.realized) EXPECT_TRUE(foreground);
    // Of the three recorded messages, only WM_SETFOCUS reaches the window. The activation's
    // WM_QUERYNEWPALETTE stops at the hook.
    EXPECT_EQ(window.seen, (std::vector<UINT>{WM_SETFOCUS}));
    EXPECT_EQ(::GetForegroundWindow(), window.m_hWnd);
    // The handler is declared after the windows, so it is destroyed before them; it is unhooked
    // here while both are still alive.
    handler.HookWindow(nullptr);
}

}  // namespace

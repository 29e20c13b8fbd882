// The skinned dialog base on a real dialog: geometry, shape, layout, fonts, colours, dragging,
// cursors, tooltips, the parent sent away and back, and no GDI object left behind.
#include "ui/graphic_dialog.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include "framework/handles.h"
#include "framework/win_app.h"
#include "tests/support/gdi_objects.h"
#include "tests/ui/skin_test_dialog.h"
#include "ui/dialog_geometry.h"

namespace {

class ParentWnd : public CWnd {
public:
    ParentWnd() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"UiSkinTestParent";
        ::RegisterClassW(&wc);
        CreateEx(0, wc.lpszClassName, L"parent", WS_OVERLAPPEDWINDOW, 100, 120, 300, 200, nullptr,
                 nullptr);
    }
    ~ParentWnd() override { DestroyWindow(); }
};

RECT WindowRect(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return r;
}

// A control's rectangle in its dialog's client coordinates.
RECT ChildRect(HWND dialog, int id) {
    RECT r = WindowRect(::GetDlgItem(dialog, id));
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

LPARAM ClientPoint(int x, int y) {
    return MAKELPARAM(x, y);
}

// The work area, set for the life of the object and then put back.
class ScopedWorkArea {
public:
    explicit ScopedWorkArea(RECT area) {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved_, 0);
        set_ = ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &area, 0) != FALSE;
    }
    ~ScopedWorkArea() {
        if (set_) ::SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved_, 0);
    }
    ScopedWorkArea(const ScopedWorkArea&) = delete;
    ScopedWorkArea& operator=(const ScopedWorkArea&) = delete;
    bool set() const { return set_; }

private:
    RECT saved_{};
    bool set_ = false;
};

class GraphicDialog : public ::testing::Test {
protected:
    // The expected numbers in these tests are worked out for the metrics of a fresh Wine prefix:
    // a dialog frame of 3 by 3 pixels, a caption of 19, 96 dots per inch.
    void SetUp() override {
        ASSERT_EQ(::GetSystemMetrics(SM_CXDLGFRAME), 3);
        ASSERT_EQ(::GetSystemMetrics(SM_CYDLGFRAME), 3);
        ASSERT_EQ(::GetSystemMetrics(SM_CYCAPTION), 19);
        fw::ScopedWindowDc screen(nullptr);
        ASSERT_EQ(::GetDeviceCaps(screen.get(), LOGPIXELSY), 96);
    }

    CWinApp app;
    ParentWnd parent;

    // Drains what the tests posted, the way the program's loop would.
    void Pump() {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && app.PumpMessage()) {
        }
    }
};

TEST_F(GraphicDialog, WindowFitsThePictureIsCentredAndCutToRoundedClientArea) {
    // The 506 by 250 picture with frame and caption makes a window of 512 by 275. It is centred
    // in the work area's extent, wherever the area starts, with the caption counted twice:
    // left = width / 2 - 256 and top = height / 2 - (275 + 19) / 2, each half truncated.
    const struct {
        RECT work;
        LONG left, top;
    } cases[] = {
        {{0, 0, 1024, 768}, 256, 237},
        {{0, 30, 1024, 768}, 256, 222},  // below a top task bar: 738 high, not moved down by 30
        {{100, 0, 901, 601}, 144, 153},  // odd extent 801 by 601, and not moved right by 100
    };
    for (const auto& c : cases) {
        ScopedWorkArea work(c.work);
        ASSERT_TRUE(work.set());
        SkinTestDialog dialog(&parent);
        ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
        RECT window = WindowRect(dialog.m_hWnd), client{};
        ::GetClientRect(dialog.m_hWnd, &client);
        EXPECT_EQ(window.left, c.left) << c.work.right;
        EXPECT_EQ(window.top, c.top) << c.work.right;
        EXPECT_EQ(window.right - window.left, 512);
        EXPECT_EQ(window.bottom - window.top, 275);
        EXPECT_EQ(client.right, 506);
        EXPECT_EQ(client.bottom, 250);
        dialog.DestroyWindow();
    }

    SkinTestDialog dialog(&parent);
    ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
    fw::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(::GetWindowRgn(dialog.m_hWnd, region.get()), ERROR);
    // The client area in window coordinates, less its last column and row: (3, 22) to (508, 271).
    RECT box{};
    ::GetRgnBox(region.get(), &box);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 22);
    EXPECT_EQ(box.right, 508);
    EXPECT_EQ(box.bottom, 271);
    // Points just inside and just outside each rounded corner (radius 32), and the platform's
    // region agrees with the shape we describe.
    ui::RoundedShape shape = ui::DialogShape({506, 250}, {3, 3, 19}, 32, 32);
    const struct {
        ui::Point p;
        bool inside;
    } probes[] = {
        {{15, 34}, true},   {{10, 29}, false},    // top left
        {{495, 34}, true},  {{500, 29}, false},   // top right
        {{15, 258}, true},  {{10, 263}, false},   // bottom left
        {{495, 258}, true}, {{500, 263}, false},  // bottom right
        {{253, 22}, true},  {{253, 21}, false},   // caption cut off
        {{507, 122}, true}, {{508, 122}, false},  // last column cut off
    };
    for (const auto& probe : probes) {
        EXPECT_EQ(::PtInRegion(region.get(), probe.p.x, probe.p.y) != FALSE, probe.inside)
            << probe.p.x << "," << probe.p.y;
        EXPECT_EQ(shape.Contains(probe.p), probe.inside) << probe.p.x << "," << probe.p.y;
    }
    dialog.DestroyWindow();
}

TEST_F(GraphicDialog, LayoutRowsAndFontListsAreApplied) {
    SkinTestDialog dialog(&parent);
    ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
    for (const ControlPlacement& row : SkinTestDialog::kLayout) {
        if (::GetDlgItem(dialog.m_hWnd, row.id) == nullptr) continue;  // the missing row
        RECT r = ChildRect(dialog.m_hWnd, row.id);
        EXPECT_EQ(r.left, row.x) << row.id;
        EXPECT_EQ(r.top, row.y) << row.id;
        EXPECT_EQ(r.right - r.left, row.width) << row.id;
        EXPECT_EQ(r.bottom - r.top, row.height) << row.id;
    }

    LOGFONTW dialogFont{};
    ::GetObjectW(reinterpret_cast<HFONT>(dialog.SendMessage(WM_GETFONT)), sizeof(dialogFont),
                 &dialogFont);
    const struct {
        int id, height;
        bool italic;
    } cases[] = {{IDC_SKIN_FONT8, -10, false},  {IDC_SKIN_FONT9, -12, false},
                 {IDC_SKIN_FONT10, -13, false}, {IDC_SKIN_FONT12, -16, false},
                 {IDC_SKIN_FONT14, -18, false}, {IDC_SKIN_FONT14I, -18, true}};
    for (const auto& c : cases) {
        auto font = reinterpret_cast<HFONT>(
            ::SendMessageW(::GetDlgItem(dialog.m_hWnd, c.id), WM_GETFONT, 0, 0));
        LOGFONTW lf{};
        ASSERT_EQ(::GetObjectW(font, sizeof(lf), &lf), static_cast<int>(sizeof(lf))) << c.id;
        EXPECT_EQ(lf.lfHeight, c.height) << c.id;
        EXPECT_EQ(lf.lfWeight, FW_NORMAL) << c.id;
        EXPECT_EQ(lf.lfItalic != 0, c.italic) << c.id;
        EXPECT_STREQ(lf.lfFaceName, dialogFont.lfFaceName) << c.id;
    }
    // A control on no list keeps the dialog's font.
    EXPECT_EQ(::SendMessageW(dialog.GetDlgItem(IDC_SKIN_NAME), WM_GETFONT, 0, 0),
              dialog.SendMessage(WM_GETFONT));
    dialog.DestroyWindow();
}

TEST_F(GraphicDialog, ControlColoursFollowTheLists) {
    SkinTestDialog dialog(&parent);
    ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
    fw::UniqueMemoryDc memoryDc(::CreateCompatibleDC(nullptr));
    HDC dc = memoryDc.get();
    const struct {
        int id;
        HGDIOBJ brush;  // null: whatever the default processing gives, but not these two
        int mode;
        COLORREF text;
    } cases[] = {
        {IDC_SKIN_TITLE, ::GetStockObject(NULL_BRUSH), TRANSPARENT, RGB(243, 226, 165)},
        {IDC_SKIN_OPTION, ::GetStockObject(NULL_BRUSH), TRANSPARENT, CLR_INVALID},
        {IDC_SKIN_FONT8, ::GetStockObject(BLACK_BRUSH), OPAQUE, RGB(255, 255, 255)},
        {IDC_SKIN_FONT9, nullptr, OPAQUE, CLR_INVALID},
    };
    for (const auto& c : cases) {
        ::SetBkMode(dc, OPAQUE);
        ::SetBkColor(dc, RGB(1, 2, 3));
        ::SetTextColor(dc, RGB(4, 5, 6));
        auto brush = reinterpret_cast<HGDIOBJ>(
            dialog.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(dialog.GetDlgItem(c.id))));
        if (c.brush != nullptr) {
            EXPECT_EQ(brush, c.brush) << c.id;
        } else {
            EXPECT_NE(brush, nullptr);
            EXPECT_NE(brush, ::GetStockObject(NULL_BRUSH));
            EXPECT_NE(brush, ::GetStockObject(BLACK_BRUSH));
        }
        EXPECT_EQ(::GetBkMode(dc), c.mode) << c.id;
        if (c.text != CLR_INVALID) {
            EXPECT_EQ(::GetTextColor(dc), c.text) << c.id;
        }
        if (c.brush == ::GetStockObject(BLACK_BRUSH)) {
            EXPECT_EQ(::GetBkColor(dc), RGB(0, 0, 0));
        }
    }
    dialog.DestroyWindow();
}

TEST_F(GraphicDialog, DraggingByTheBodyMovesTheWindow) {
    SkinTestDialog dialog(&parent);
    ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
    dialog.ShowWindow(SW_SHOW);
    HWND hwnd = dialog.m_hWnd;
    HCURSOR move = ::LoadCursorW(nullptr, IDC_SIZEALL);
    // Drag detection asks whether the button is really down.
    BYTE keys[256];
    ::GetKeyboardState(keys);
    keys[VK_LBUTTON] |= 0x80;
    ::SetKeyboardState(keys);

    // A press that is released before the mouse goes anywhere is no drag.
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, ClientPoint(100, 100));
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(100, 100));
    EXPECT_FALSE(dialog.dragState().dragging());
    EXPECT_EQ(::GetCapture(), nullptr);

    // Press and move away: the drag starts and holds the mouse.
    RECT start = WindowRect(hwnd);
    ::PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(300, 200));
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(100, 100));
    EXPECT_TRUE(dialog.dragState().dragging());
    EXPECT_EQ(::GetCapture(), hwnd);

    // The first move only anchors; later ones shift the window by the offset from the anchor.
    dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(110, 105));
    EXPECT_EQ(WindowRect(hwnd).left, start.left);
    EXPECT_EQ(::GetCursor(), move);
    dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(125, 98));
    RECT moved = WindowRect(hwnd);
    EXPECT_EQ(moved.left, start.left + 15);
    EXPECT_EQ(moved.top, start.top - 7);
    EXPECT_EQ(moved.right - moved.left, start.right - start.left);
    dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(105, 105));
    EXPECT_EQ(WindowRect(hwnd).left, start.left + 10);

    // A move over a disabled control, as the message loop hands it on: the tooltip gets a copy
    // aimed at the control, the dialog still gets the move itself.
    RECT disabled;
    ::GetWindowRect(dialog.GetDlgItem(IDC_SKIN_DISABLED), &disabled);
    POINT over{(disabled.left + disabled.right) / 2, (disabled.top + disabled.bottom) / 2};
    POINT client = over;
    ::ScreenToClient(hwnd, &client);
    long before = WindowRect(hwnd).left;
    MSG overDisabled{hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.x, client.y), 0, over};
    if (!dialog.PreTranslateMessage(&overDisabled)) ::DispatchMessageW(&overDisabled);
    EXPECT_EQ(WindowRect(hwnd).left, before + client.x - 110);
    dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(105, 105));

    // A move without the button (released outside) ends it and gives the mouse back.
    dialog.SendMessage(WM_MOUSEMOVE, 0, ClientPoint(105, 105));
    EXPECT_FALSE(dialog.dragState().dragging());
    EXPECT_FALSE(dialog.dragState().anchored());
    EXPECT_EQ(::GetCapture(), nullptr);
    HCURSOR hand = ::GetCursor();
    EXPECT_NE(hand, move);
    EXPECT_EQ(hand, ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_SKIN_HAND)));

    // The button coming up ends a drag too.
    ::PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(300, 200));
    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(100, 100));
    ASSERT_EQ(::GetCapture(), hwnd);
    dialog.SendMessage(WM_LBUTTONUP, 0, ClientPoint(100, 100));
    EXPECT_FALSE(dialog.dragState().dragging());
    EXPECT_EQ(::GetCapture(), nullptr);
    keys[VK_LBUTTON] &= 0x7F;
    ::SetKeyboardState(keys);
    dialog.DestroyWindow();
}

TEST_F(GraphicDialog, HandCursorOverTheBodyOnly) {
    SkinTestDialog dialog(&parent);
    ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
    HCURSOR hand = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDC_SKIN_HAND));
    ::SetCursor(nullptr);
    EXPECT_TRUE(dialog.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(dialog.m_hWnd),
                                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(::GetCursor(), hand);
    ::SetCursor(nullptr);
    dialog.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(dialog.GetDlgItem(IDC_SKIN_NAME)),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(::GetCursor(), hand);
    dialog.DestroyWindow();
}

TEST_F(GraphicDialog, TooltipShowsForADisabledControl) {
    SkinTestDialog dialog(&parent);
    ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
    dialog.ShowWindow(SW_SHOW);
    HWND disabled = dialog.GetDlgItem(IDC_SKIN_DISABLED);
    ASSERT_FALSE(::IsWindowEnabled(disabled));
    RECT r = WindowRect(disabled);

    // The mouse message goes to the dialog, not to the disabled control under it.
    MSG msg{};
    msg.hwnd = dialog.m_hWnd;
    msg.message = WM_MOUSEMOVE;
    msg.pt = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    POINT client = msg.pt;
    ::ScreenToClient(dialog.m_hWnd, &client);
    msg.lParam = MAKELPARAM(client.x, client.y);
    // The system passes over the disabled control; the dialog's tooltip does not.
    EXPECT_EQ(::WindowFromPoint(msg.pt), dialog.m_hWnd);
    POINT at = msg.pt;
    EXPECT_EQ(::SendMessageW(dialog.toolTipWindow(), TTM_WINDOWFROMPOINT, 0,
                             reinterpret_cast<LPARAM>(&at)),
              reinterpret_cast<LRESULT>(disabled));
    ::SetCursorPos(msg.pt.x, msg.pt.y);  // the tooltip checks the cursor again before it shows
    dialog.PreTranslateMessage(&msg);

    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    bool shown = false;
    for (DWORD start = ::GetTickCount(); !shown && ::GetTickCount() - start < 3000;) {
        Pump();
        shown = ::SendMessageW(dialog.toolTipWindow(), TTM_GETCURRENTTOOLW, 0,
                               reinterpret_cast<LPARAM>(&tool)) != 0;
        if (!shown) ::Sleep(20);
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(tool.uId, reinterpret_cast<UINT_PTR>(disabled));
    dialog.DestroyWindow();
}

TEST_F(GraphicDialog, BackgroundIsPaintedFromThePicture) {
    SkinTestDialog dialog(&parent);
    ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 506, -250, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    DWORD* pixels = nullptr;
    fw::UniqueBitmap target(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS,
                                               reinterpret_cast<void**>(&pixels), nullptr, 0));
    fw::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    fw::ScopedSelectObject selected(dc.get(), target.get());
    EXPECT_TRUE(dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get())));
    ::GdiFlush();
    auto at = [&](int x, int y) { return pixels[y * 506 + x] & 0xFFFFFF; };
    EXPECT_EQ(at(100, 20), 0xF3E2A5u);   // cream band
    EXPECT_EQ(at(230, 150), 0x00A03Cu);  // green square
    EXPECT_EQ(at(100, 150), 0x14286Eu);  // field
    dialog.DestroyWindow();
}

TEST_F(GraphicDialog, MissingPictureLeavesOnlyTheFrame) {
    SkinTestDialog dialog(&parent, 999);
    ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
    RECT window = WindowRect(dialog.m_hWnd);
    EXPECT_EQ(window.right - window.left, 6);
    EXPECT_EQ(window.bottom - window.top, 25);
    fw::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    EXPECT_TRUE(dialog.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get())));
    dialog.DestroyWindow();
}

TEST_F(GraphicDialog, ParentIsAwayWhileTheDialogLivesAndNothingIsLeftBehind) {
    {  // the first dialog makes what the system keeps for later ones (classes, stock objects)
        SkinTestDialog warmUp(&parent);
        warmUp.Create(IDD_SKIN_TEST, &parent);
        warmUp.DestroyWindow();
    }
    RECT before = WindowRect(parent.m_hWnd);
    int gdiBefore = testing_support::GdiObjectCount();
    ASSERT_GT(gdiBefore, 0);
    {
        SkinTestDialog dialog(&parent);
        ASSERT_TRUE(dialog.Create(IDD_SKIN_TEST, &parent));
        RECT away = WindowRect(parent.m_hWnd);
        EXPECT_EQ(away.left, -10000);
        EXPECT_EQ(away.top, -10000);
        EXPECT_EQ(away.right - away.left, before.right - before.left);
        EXPECT_EQ(dialog.parentRect.left, before.left);
        // The palette hook sits on the dialog while it lives.
        EXPECT_EQ(GetHookMap().Lookup(dialog.m_hWnd), &dialog.paletteHandler);
        HFONT font8 = dialog.font(CGraphicDialog::kFont8);
        EXPECT_NE(font8, nullptr);

        HWND hwnd = dialog.m_hWnd;
        dialog.DestroyWindow();
        EXPECT_FALSE(dialog.paletteHandler.IsHooked());
        EXPECT_EQ(GetHookMap().Lookup(hwnd), nullptr);
        EXPECT_EQ(::GetObjectType(font8), 0u);
        RECT back = WindowRect(parent.m_hWnd);
        EXPECT_EQ(back.left, before.left);
        EXPECT_EQ(back.top, before.top);
        EXPECT_EQ(back.right, before.right);
        EXPECT_EQ(back.bottom, before.bottom);
    }
    EXPECT_EQ(testing_support::GdiObjectCount(), gdiBefore);

    // A dialog told to leave its parent alone does so.
    SkinTestDialog stays(&parent);
    stays.hideParent = false;
    ASSERT_TRUE(stays.Create(IDD_SKIN_TEST, &parent));
    EXPECT_EQ(WindowRect(parent.m_hWnd).left, before.left);
    stays.DestroyWindow();
    EXPECT_EQ(WindowRect(parent.m_hWnd).left, before.left);
}

}  // namespace

#include "ui/graphic_dialog.h"

#include <commctrl.h>

#include "framework/win_app.h"
#include "ui/dialog_geometry.h"

namespace {

POINT PointFrom(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

ui::FrameMetrics SystemFrame() {
    return {::GetSystemMetrics(SM_CXDLGFRAME), ::GetSystemMetrics(SM_CYDLGFRAME),
            ::GetSystemMetrics(SM_CYCAPTION)};
}

fw::UniqueRegion CreateRegion(const ui::Rect& r) {
    return fw::UniqueRegion(::CreateRectRgn(r.left, r.top, r.right, r.bottom));
}
fw::UniqueRegion CreateEllipse(const ui::Rect& r) {
    return fw::UniqueRegion(::CreateEllipticRgn(r.left, r.top, r.right, r.bottom));
}

}  // namespace

CGraphicDialog::CGraphicDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), nullBrush_(static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH))) {}

CGraphicDialog::~CGraphicDialog() {
    // Normally OnDestroy has done this; an object that dies before its window must not leave the
    // parent off-screen.
    RestoreParent();
}

BOOL CGraphicDialog::OnInitDialog() {
    HideParent();
    CDialog::OnInitDialog();

    background.Load(AfxGetInstanceHandle(), bitmapId);
    ui::Size picture{background.header().bmWidth, background.header().bmHeight};
    paletteHandler.palette = &background.palette();
    paletteHandler.HookWindow(this);

    ui::Scaling scaling({::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
                        {designWidth, designHeight}, scaleToScreen);
    ui::FrameMetrics frame = SystemFrame();
    ui::Size window = ui::DialogWindowSize(picture, scaling, frame);
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ui::Point at = ui::DialogWindowPosition({work.left, work.top, work.right, work.bottom}, window,
                                            frame.caption);
    ::MoveWindow(m_hWnd, at.x, at.y, window.width, window.height, TRUE);

    ApplyLayout(scaling);
    CreateFonts();
    SetWindowShape();

    handCursor_ = ::LoadCursorW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kHandCursorId));
    if (toolTip.Create(this, TTS_ALWAYSTIP)) toolTip.Activate(TRUE);
    return TRUE;
}

void CGraphicDialog::HideParent() {
    HWND parent = ::GetParent(m_hWnd);
    if (!hideParent || parent == nullptr || !::GetWindowRect(parent, &parentRect)) return;
    ::MoveWindow(parent, -10000, -10000, parentRect.right - parentRect.left,
                 parentRect.bottom - parentRect.top, TRUE);
    movedParent_ = parent;
}

void CGraphicDialog::RestoreParent() {
    // Only a parent that was moved goes back: a zero rectangle is no place to put it.
    if (movedParent_ == nullptr) return;
    if (::IsWindow(movedParent_))
        ::MoveWindow(movedParent_, parentRect.left, parentRect.top,
                     parentRect.right - parentRect.left, parentRect.bottom - parentRect.top, TRUE);
    movedParent_ = nullptr;
}

void CGraphicDialog::ApplyLayout(const ui::Scaling& scaling) {
    for (int i = 0; controlLayout != nullptr && i < controlLayoutCount; ++i) {
        const ControlPlacement& row = controlLayout[i];
        HWND control = GetDlgItem(row.id);
        if (control == nullptr) continue;
        ui::Placement p = ui::ScalePlacement({row.x, row.y, row.width, row.height}, scaling);
        ::MoveWindow(control, p.x, p.y, p.width, p.height, TRUE);
    }
}

void CGraphicDialog::CreateFonts() {
    const struct {
        const ui::IdList& ids;
        int points;
    } lists[kFontSlots] = {{font8Ids, 8},   {font9Ids, 9},   {font10Ids, 10},
                           {font12Ids, 12}, {font14Ids, 14}, {font14ItalicIds, 14}};
    int dpi = 96;
    if (fw::ScopedWindowDc dc(m_hWnd); dc) dpi = ::GetDeviceCaps(dc.get(), LOGPIXELSY);
    for (int slot = 0; slot < kFontSlots; ++slot) {
        if (!lists[slot].ids.IsSet()) continue;
        LOGFONTW logFont{};
        auto current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        if (current == nullptr) current = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        ::GetObjectW(current, sizeof(logFont), &logFont);
        logFont.lfHeight = ui::FontHeight(lists[slot].points, dpi);
        logFont.lfWeight = FW_NORMAL;
        if (slot == kFont14Italic) logFont.lfItalic = TRUE;
        fonts_[slot].reset(::CreateFontIndirectW(&logFont));
        const ui::IdList& ids = lists[slot].ids;
        for (int i = 0; i < ids.count; ++i) {
            if (HWND control = GetDlgItem(ids.ids[i]))
                ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(fonts_[slot].get()),
                               TRUE);
        }
    }
}

void CGraphicDialog::SetWindowShape() {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ui::RoundedShape shape =
        ui::DialogShape({client.right - client.left, client.bottom - client.top}, SystemFrame(),
                        cornerWidth, cornerHeight);
    fw::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (!region) return;
    const fw::UniqueRegion parts[] = {
        CreateRegion(shape.CrossBar()),        CreateRegion(shape.CrossPost()),
        CreateEllipse(shape.CornerEllipse(0)), CreateEllipse(shape.CornerEllipse(1)),
        CreateEllipse(shape.CornerEllipse(2)), CreateEllipse(shape.CornerEllipse(3))};
    for (const fw::UniqueRegion& part : parts) {
        if (part) ::CombineRgn(region.get(), region.get(), part.get(), RGN_OR);
    }
    // The window owns a region it accepted and deletes it itself.
    if (::SetWindowRgn(m_hWnd, region.get(), TRUE)) region.release();
}

BOOL CGraphicDialog::AddTool(HWND control, UINT stringId) {
    return toolTip.AddTool(control, AfxGetInstanceHandle(), stringId);
}

BOOL CGraphicDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            *result = reinterpret_cast<LRESULT>(
                OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message));
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            *result = 0;
            return TRUE;
        case WM_ERASEBKGND:
            *result = OnEraseBkgnd(reinterpret_cast<HDC>(wParam));
            return TRUE;
        case WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<UINT>(wParam), PointFrom(lParam));
            *result = 0;
            return TRUE;
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<UINT>(wParam), PointFrom(lParam));
            *result = 0;
            return TRUE;
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<UINT>(wParam), PointFrom(lParam));
            *result = 0;
            return TRUE;
        case WM_SETCURSOR:
            *result = OnSetCursor(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
            return TRUE;
        default:
            return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
}

HBRUSH CGraphicDialog::OnCtlColor(HDC dc, HWND control, UINT) {
    auto brush = reinterpret_cast<HBRUSH>(Default());
    ui::ColourLists lists{transparentIds, greenTextIds, blueTextIds,
                          whiteTextIds,   creamTextIds, blackIds};
    ui::ControlPaint paint = ui::ResolveControlPaint(::GetDlgCtrlID(control), lists);
    if (paint.transparent) {
        ::SetBkMode(dc, TRANSPARENT);
        brush = nullBrush_;
    }
    if (paint.hasTextColour) ::SetTextColor(dc, paint.textColour);
    if (paint.black) {
        ::SetBkColor(dc, RGB(0, 0, 0));
        return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    }
    return brush;
}

void CGraphicDialog::OnDestroy() {
    RestoreParent();
    for (auto& f : fonts_) f.reset();
    if (paletteHandler.IsHooked()) paletteHandler.HookWindow(nullptr);
    Default();
}

BOOL CGraphicDialog::OnEraseBkgnd(HDC dc) {
    if (::GetDeviceCaps(dc, BITSPIXEL) < 8) return static_cast<BOOL>(Default());
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    background.Draw(dc, &client, nullptr, TRUE, nullptr, FALSE);
    return TRUE;
}

void CGraphicDialog::OnLButtonDown(UINT, POINT point) {
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    if (::DragDetect(m_hWnd, screen)) {
        drag_.Begin();
        ::SetCapture(m_hWnd);
    }
    Default();
}

void CGraphicDialog::OnLButtonUp(UINT, POINT) {
    if (drag_.ButtonUp()) ::ReleaseCapture();
    Default();
}

void CGraphicDialog::OnMouseMove(UINT flags, POINT point) {
    ui::DragTracker::MoveResult step =
        drag_.MouseMove((flags & MK_LBUTTON) != 0, {point.x, point.y});
    if (step.releaseCapture) ::ReleaseCapture();
    if (step.moveWindow) {
        RECT r{};
        ::GetWindowRect(m_hWnd, &r);
        ::OffsetRect(&r, step.offset.x, step.offset.y);
        ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    HCURSOR cursor = step.cursor == ui::DragTracker::Cursor::Move
                         ? ::LoadCursorW(nullptr, IDC_SIZEALL)
                         : handCursor_;
    if (cursor != nullptr) ::SetCursor(cursor);
    Default();
}

BOOL CGraphicDialog::OnSetCursor(HWND window, UINT, UINT) {
    if (handCursor_ != nullptr && window == m_hWnd) {
        ::SetCursor(handCursor_);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

BOOL CGraphicDialog::PreTranslateMessage(MSG* msg) {
    MSG copy = *msg;
    if (msg->message == WM_MOUSEMOVE && toolTip.m_hWnd != nullptr) {
        // Disabled controls get no mouse messages of their own: aim the tooltip's copy at the
        // control under the cursor, in that control's coordinates.
        if (HWND under = toolTip.WindowFromPoint(msg->pt)) {
            POINT client = msg->pt;
            ::ScreenToClient(under, &client);
            copy.hwnd = under;
            copy.lParam = MAKELPARAM(client.x, client.y);
        }
        toolTip.Activate(TRUE);
        toolTip.RelayEvent(&copy);
    }
    return CDialog::PreTranslateMessage(msg);
}

/*
 * Turns an ordinary dialog template into a skinned window. OnInitDialog sends the parent
 * off-screen, attaches the labelled controls, sets the tab order and creates the tooltip, then
 * ApplyScale loads the picture for the window's DPI, sizes and places the window, lays out the
 * controls, makes the fonts and cuts the rounded window region. OnWndMsg sends colour, erase,
 * mouse, cursor and DPI messages straight to the handlers here. Mouse messages feed a DragTracker,
 * whose results become capture releases, window moves and cursors. WM_DPICHANGED runs ApplyScale
 * again, and OnDestroy or the destructor brings the parent back.
 */
#include "ui/graphic_dialog.h"

#include <commctrl.h>

#include "framework/win_app.h"
#include "ui/accessible_object.h"
#include "ui/control_kind.h"
#include "ui/dialog_geometry.h"
#include "ui/display_scale.h"
#include "ui/labelled_control.h"

namespace {

// WM_GETDPISCALEDSIZE, which older headers lack.
constexpr UINT kGetDpiScaledSize = 0x02E4;

// Mouse coordinates are signed 16-bit values, and a captured drag can report points left of or
// above the client area. Casting through short keeps them negative, so a LOWORD of 0xFFF6 becomes
// -10, not 65526.
POINT PointFrom(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// A failed creation leaves a null region inside, which SetWindowShape skips. Each part is deleted
// when its wrapper goes, after it has been OR'd into the shape.
fw::UniqueRegion CreateRegion(const ui::Rect& r) {
    return fw::UniqueRegion(::CreateRectRgn(r.left, r.top, r.right, r.bottom));
}
fw::UniqueRegion CreateEllipse(const ui::Rect& r) {
    return fw::UniqueRegion(::CreateEllipticRgn(r.left, r.top, r.right, r.bottom));
}

}  // namespace

// The null brush is a stock object, so it is never deleted.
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
    // Runs after the base handler, so the template's controls exist for the labels, tab order and
    // layout that follow.
    ui::KeepDialogLayoutOnScaleChange(m_hWnd);
    AttachLabels();
    ApplyTabOrder();
    // If the resource is missing this stays null, and OnSetCursor and OnMouseMove then leave the
    // cursor to the system.
    handCursor_ = ::LoadCursorW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kHandCursorId));
    // Before the scale is applied, which gives the tooltips their font.
    if (toolTip.Create(this, TTS_ALWAYSTIP)) toolTip.Activate(TRUE);
    // A null position centres the window in the work area.
    ApplyScale(ui::WindowDpi(m_hWnd), nullptr);
    return TRUE;
}

ui::Scaling CGraphicDialog::ScalingFor(int dpi) const {
    // The primary screen's size, the design size and the scaleToScreen flag all feed the scaling,
    // so the same dpi can give different layouts on different screens when scaleToScreen is set.
    return ui::Scaling({::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)},
                       {designWidth, designHeight}, scaleToScreen, dpi);
}

ui::Size CGraphicDialog::WindowSizeFor(int dpi) const {
    // The picture at 100% gives the design size; the one drawn for the scale may be missing.
    ui::Size picture = ui::BitmapResourceSize(AfxGetInstanceHandle(), bitmapId);
    return ui::DialogWindowSize(picture, ScalingFor(dpi), ui::DialogFrameForDpi(dpi));
}

// The order matters: the picture comes before the window size, and the size before the layout and
// fonts. The region is cut only after the client area is final, because SetWindowShape reads it
// back. OnScaleChanged comes last, so a derived dialog sees the finished layout.
void CGraphicDialog::ApplyScale(int dpi, const POINT* at) {
    dpi_ = dpi;
    HINSTANCE instance = AfxGetInstanceHandle();
    background.Load(instance, ui::PictureIdForDpi(instance, bitmapId, dpi));
    paletteHandler.palette = &background.palette();
    // HookWindow on an already hooked handler would unhook and re-add it, so the hook is installed
    // only on the first scale. The palette pointer is set again on every call.
    if (!paletteHandler.IsHooked()) paletteHandler.HookWindow(this);

    const ui::Scaling scaling = ScalingFor(dpi);
    const ui::FrameMetrics frame = ui::DialogFrameForDpi(dpi);
    const ui::Size window = WindowSizeFor(dpi);
    ui::Point place;
    if (at != nullptr) {
        place = {at->x, at->y};
    } else {
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        place = ui::DialogWindowPosition({work.left, work.top, work.right, work.bottom}, window,
                                         frame.caption);
    }
    ::MoveWindow(m_hWnd, place.x, place.y, window.width, window.height, TRUE);
    // A frame the metrics do not describe (a themed border, say) would cut into the picture:
    // grow or shrink the window until its client area is the picture's size.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Example: a 660x520 window with frameX 8, frameY 8 and caption 23 wants a 644x481 client
    // area. If the client area is 640x477, the second move makes the window 664x524. The positive
    // check keeps a tiny window from being resized to a negative size.
    const int wantWidth = window.width - 2 * frame.frameX;
    const int wantHeight = window.height - 2 * frame.frameY - frame.caption;
    if (wantWidth > 0 && wantHeight > 0 &&
        (client.right != wantWidth || client.bottom != wantHeight))
        ::MoveWindow(m_hWnd, place.x, place.y, window.width + wantWidth - client.right,
                     window.height + wantHeight - client.bottom, TRUE);

    ApplyLayout(scaling);
    CreateFonts(scaling);
    CreateControlFont(scaling);
    SetWindowShape();
    OnScaleChanged(scaling);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CGraphicDialog::AttachLabels() {
    // The null check sits in the loop condition, so a missing table with a nonzero count attaches
    // nothing. Attach refuses controls that are missing or already subclassed, so running this
    // again does no harm.
    for (int i = 0; labelledControls != nullptr && i < labelledControlCount; ++i)
        CLabelledControl::Attach(GetDlgItem(labelledControls[i].id), labelledControls[i].label);
}

void CGraphicDialog::ApplyTabOrder() {
    // Each listed control is sent to the bottom of the z-order in turn, so after the loop they
    // follow all unlisted controls in listed order, and Tab walks the z-order. Missing ids are
    // skipped. The style only ever gains WS_GROUP; a radio button keeps what the template gave it.
    for (int i = 0; i < tabOrder.count; ++i) {
        HWND control = GetDlgItem(tabOrder.ids[i]);
        if (control == nullptr) continue;
        ::SetWindowPos(control, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Arrow keys move within a group: only radio buttons that follow one of theirs share one.
        if (ui::KindOf(control) != ui::ControlKind::kRadioButton)
            ::SetWindowLongW(control, GWL_STYLE, ::GetWindowLongW(control, GWL_STYLE) | WS_GROUP);
    }
}

BOOL CGraphicDialog::TakeAccessKey(wchar_t key) {
    // The key is upper-cased in place in a terminated one-character buffer before it is compared
    // with each label's access key. The first visible, enabled control that matches takes the key.
    wchar_t upper[2] = {key, 0};
    ::CharUpperW(upper);
    for (int i = 0; labelledControls != nullptr && i < labelledControlCount; ++i) {
        const LabelledControlRow& row = labelledControls[i];
        HWND control = GetDlgItem(row.id);
        if (control == nullptr || ui::AccessKeyOf(row.label) != upper[0] ||
            !::IsWindowVisible(control) || !::IsWindowEnabled(control))
            continue;
        // A row whose control is not a CLabelledControl (for example, because Attach refused it)
        // fails the cast, and the search goes on to later rows.
        if (auto* labelled = dynamic_cast<CLabelledControl*>(CWnd::FromHandlePermanent(control))) {
            labelled->Activate();
            return TRUE;
        }
    }
    return FALSE;
}

void CGraphicDialog::OnDpiChanged(int dpi, const RECT* suggested) {
    POINT at{};
    // Only the suggested top-left is used. The size comes from WindowSizeFor, which is also what
    // the scaled-size message answered.
    if (suggested != nullptr) at = {suggested->left, suggested->top};
    ApplyScale(dpi, suggested != nullptr ? &at : nullptr);
}

void CGraphicDialog::HideParent() {
    HWND parent = ::GetParent(m_hWnd);
    // parentRect is filled before the move, and movedParent_ is set only once the parent has
    // really gone, so RestoreParent does nothing when hiding was off or failed. The parent keeps
    // its size off-screen.
    if (!hideParent || parent == nullptr || !::GetWindowRect(parent, &parentRect)) return;
    ::MoveWindow(parent, -10000, -10000, parentRect.right - parentRect.left,
                 parentRect.bottom - parentRect.top, TRUE);
    movedParent_ = parent;
}

void CGraphicDialog::RestoreParent() {
    // Only a parent that was moved goes back: a zero rectangle is no place to put it.
    if (movedParent_ == nullptr) return;
    // The parent may already be destroyed. movedParent_ is cleared either way, so the destructor's
    // second call after OnDestroy does nothing.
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
        // Table rows are in design pixels and are scaled here. Missing controls are skipped.
        ui::Placement p = ui::ScalePlacement({row.x, row.y, row.width, row.height}, scaling);
        ::MoveWindow(control, p.x, p.y, p.width, p.height, TRUE);
    }
}

void CGraphicDialog::CreateFonts(const ui::Scaling& scaling) {
    // Each slot whose list is set copies the dialog's own font (or DEFAULT_GUI_FONT when it has
    // none) and changes only the height, weight and italic flag. The dialog itself is never sent
    // WM_SETFONT, so every rescale starts from the template's font again.
    const struct {
        const ui::IdList& ids;
        int points;
    } lists[kFontSlots] = {{font8Ids, 8},   {font9Ids, 9},   {font10Ids, 10},
                           {font12Ids, 12}, {font14Ids, 14}, {font14ItalicIds, 14}};
    for (int slot = 0; slot < kFontSlots; ++slot) {
        if (!lists[slot].ids.IsSet()) continue;
        LOGFONTW logFont{};
        auto current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        if (current == nullptr) current = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        ::GetObjectW(current, sizeof(logFont), &logFont);
        logFont.lfHeight = ui::FontHeight(lists[slot].points, scaling.dpi());
        logFont.lfWeight = FW_NORMAL;
        if (slot == kFont14Italic) logFont.lfItalic = TRUE;
        // The controls let go of the old font before it goes.
        fw::UniqueFont font(::CreateFontIndirectW(&logFont));
        const ui::IdList& ids = lists[slot].ids;
        for (int i = 0; i < ids.count; ++i) {
            if (HWND control = GetDlgItem(ids.ids[i]))
                ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
        }
        // The move assignment deletes the slot's previous font, and only after every listed
        // control has switched to the new one.
        fonts_[slot] = std::move(font);
    }
}

void CGraphicDialog::CreateControlFont(const ui::Scaling& scaling) {
    // Without a face or with a non-positive size, nothing changes. If font creation fails, the
    // earlier font stays in use.
    if (controlFace == nullptr || controlFontPixels <= 0) return;
    LOGFONTW logFont{};
    logFont.lfHeight = ui::FontHeightForPixels(controlFontPixels, scaling);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfQuality = CLEARTYPE_QUALITY;
    ::lstrcpynW(logFont.lfFaceName, controlFace, LF_FACESIZE);
    fw::UniqueFont font(::CreateFontIndirectW(&logFont));
    if (!font) return;
    const ui::IdList* lists[] = {&font8Ids,  &font9Ids,  &font10Ids,
                                 &font12Ids, &font14Ids, &font14ItalicIds};
    // Every direct child not named in a font list gets this font, whatever its kind. The lists win
    // because their controls are skipped here. The inner loop checks all six lists for each child.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        bool listed = false;
        for (const ui::IdList* list : lists) listed = listed || list->Contains(id);
        if (!listed) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
    // The tooltip is not a child of the dialog, so it is sent the font separately.
    if (toolTip.m_hWnd != nullptr)
        ::SendMessageW(toolTip.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    controlFont_ = std::move(font);
}

void CGraphicDialog::SetWindowShape() {
    // The client area in window coordinates, as the window really has it.
    RECT window{}, client{};
    ::GetWindowRect(m_hWnd, &window);
    ::GetClientRect(m_hWnd, &client);
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    // The shape is built in window coordinates: the client area's size, offset by where the client
    // origin sits inside the window.
    ui::RoundedShape shape = ui::DialogShape(
        {client.right - client.left, client.bottom - client.top},
        {origin.x - window.left, origin.y - window.top, 0}, cornerWidth, cornerHeight);
    // An empty starting region that the parts are OR'd into: two crossing rectangles and four
    // corner ellipses. Parts that failed to be created are left out.
    fw::UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (!region) return;
    const fw::UniqueRegion parts[] = {
        CreateRegion(shape.CrossBar()),        CreateRegion(shape.CrossPost()),
        CreateEllipse(shape.CornerEllipse(0)), CreateEllipse(shape.CornerEllipse(1)),
        CreateEllipse(shape.CornerEllipse(2)), CreateEllipse(shape.CornerEllipse(3))};
    for (const fw::UniqueRegion& part : parts) {
        if (part) ::CombineRgn(region.get(), region.get(), part.get(), RGN_OR);
    }
    // The window owns a region it accepted and deletes it itself (the one it had before too).
    if (::SetWindowRgn(m_hWnd, region.get(), TRUE)) region.release();
}

BOOL CGraphicDialog::AddTool(HWND control, UINT stringId) {
    // Returns whatever the tooltip's AddTool returns. It is meant to run only after OnInitDialog
    // has created the tooltip.
    return toolTip.AddTool(control, AfxGetInstanceHandle(), stringId);
}

BOOL CGraphicDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // These messages are handled here, not through a message map. Returning TRUE stops the base
    // dialog from processing them too. Any other message goes to CDialog::OnWndMsg.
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
            // OnDestroy passes the message on itself, through Default.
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
        case WM_DPICHANGED:
            OnDpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            *result = 0;
            return TRUE;
        case kGetDpiScaledSize: {
            // Asked before WM_DPICHANGED: the size the window will take there.
            auto* size = reinterpret_cast<SIZE*>(lParam);
            // wParam carries the new DPI. Answering TRUE tells the system the size was filled in,
            // so it uses this size rather than scaling the old one.
            ui::Size window = WindowSizeFor(static_cast<int>(wParam));
            if (size != nullptr) *size = {window.width, window.height};
            *result = TRUE;
            return TRUE;
        }
        default:
            return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
}

HBRUSH CGraphicDialog::OnCtlColor(HDC dc, HWND control, UINT) {
    // Default supplies the system's brush and colours first. The colour lists then override them
    // for the control's id.
    auto brush = reinterpret_cast<HBRUSH>(Default());
    ui::ColourLists lists{transparentIds, greenTextIds, blueTextIds,
                          whiteTextIds,   creamTextIds, blackIds};
    ui::ControlPaint paint = ui::ResolveControlPaint(::GetDlgCtrlID(control), lists);
    if (paint.transparent) {
        ::SetBkMode(dc, TRANSPARENT);
        brush = nullBrush_;
    }
    if (paint.hasTextColour) ::SetTextColor(dc, paint.textColour);
    // When a control is marked black, the black brush is returned even if it is also marked
    // transparent; the TRANSPARENT background mode set above still stays in effect.
    if (paint.black) {
        ::SetBkColor(dc, RGB(0, 0, 0));
        return static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    }
    return brush;
}

void CGraphicDialog::OnDestroy() {
    // The parent comes back and the fonts and palette hook are released before the base dialog
    // handles WM_DESTROY.
    RestoreParent();
    for (auto& f : fonts_) f.reset();
    controlFont_.reset();
    if (paletteHandler.IsHooked()) paletteHandler.HookWindow(nullptr);
    Default();
}

BOOL CGraphicDialog::OnEraseBkgnd(HDC dc) {
    // Below 8 bits per pixel the picture is not drawn, and the default erase runs. Returning TRUE
    // tells the system the background is done.
    if (::GetDeviceCaps(dc, BITSPIXEL) < 8) return static_cast<BOOL>(Default());
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    background.Draw(dc, &client, nullptr, TRUE, nullptr, FALSE);
    return TRUE;
}

void CGraphicDialog::OnLButtonDown(UINT, POINT point) {
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    // DragDetect waits until the mouse leaves the drag rectangle or the button comes up. Capture
    // is taken only for a real drag, and Default handles the press either way.
    if (::DragDetect(m_hWnd, screen)) {
        drag_.Begin();
        ::SetCapture(m_hWnd);
    }
    Default();
}

void CGraphicDialog::OnLButtonUp(UINT, POINT) {
    // Capture is released only if a drag was under way.
    if (drag_.ButtonUp()) ::ReleaseCapture();
    Default();
}

void CGraphicDialog::OnMouseMove(UINT flags, POINT point) {
    // The window moves by the cursor's offset from the anchor, so the cursor returns to the same
    // client point. Example: with the anchor at (50,40), a move to (53,38) shifts the window by
    // (3,-2).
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
    // The hand cursor is shown only over the dialog's own body. Child controls and a missing
    // cursor resource fall back to the default.
    if (handCursor_ != nullptr && window == m_hWnd) {
        ::SetCursor(handCursor_);
        return TRUE;
    }
    return static_cast<BOOL>(Default());
}

BOOL CGraphicDialog::PreTranslateMessage(MSG* msg) {
    // The labels are pictures, which the dialog manager cannot read for access keys.
    if (msg->message == WM_SYSCHAR && TakeAccessKey(static_cast<wchar_t>(msg->wParam))) return TRUE;
    // Only the copy is retargeted for the tooltip. The original message goes to CDialog unchanged.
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

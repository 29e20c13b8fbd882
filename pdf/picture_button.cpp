/*
 * A push button drawn from one bitmap of side-by-side faces. Its window class creates a
 * CPictureButton for each window at WM_NCCREATE, after which OnWndMsg takes the window's messages.
 * Mouse, keyboard and enable messages update the pressed_, hot_, mouseDown_ and spaceDown_ flags.
 * FaceFor turns those flags into the face that Draw copies from the bitmap, and a completed press
 * sends BN_CLICKED to the parent as a standard button does. The bitmap and font are set with
 * BM_SETIMAGE and WM_SETFONT, and the button keeps only their handles.
 */
#include "pdf/picture_button.h"

#include <memory>

#include <oleacc.h>

#include "framework/handles.h"
#include "ui/accessible_object.h"

namespace {

// The dotted focus rectangle sits inside the picture's rim.
constexpr int kFocusInset = 2;

}  // namespace

// The class's own procedure: it gives each new window its object, which then takes the window's
// messages through the framework and passes what it leaves here on to DefWindowProc.
LRESULT CALLBACK PictureButtonClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only a window with no object attached yet gets one; a window the framework already knows is
    // left alone.
    if (message == WM_NCCREATE && CWnd::FromHandlePermanent(hwnd) == nullptr) {
        try {
            std::unique_ptr<CPictureButton> button(new CPictureButton);
            if (!button->SubclassWindow(hwnd)) return FALSE;
            button.release();  // the window owns it now
        } catch (...) {
            // Returning FALSE from WM_NCCREATE makes CreateWindow fail, so a window never exists
            // without its object.
            return FALSE;  // no object, no window
        }
        // The new object must see WM_NCCREATE itself, so this message goes to the framework rather
        // than DefWindowProc.
        return FrameworkWndProc(hwnd, message, wParam, lParam);
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

BOOL CPictureButton::Register(HINSTANCE instance) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // An existing class counts as success, so every button-creating caller may call Register.
    if (::GetClassInfoExW(instance, kClassName, &existing)) return TRUE;
    // The style is left at zero, with no CS_DBLCLKS, so a quick second click arrives as another
    // WM_LBUTTONDOWN and presses the button again.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &PictureButtonClassProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return ::RegisterClassExW(&wc) != 0;
}

// The checks run from highest to lowest priority: a disabled button never looks pressed, and a
// pressed one shows pressed even while hot or focused.
CPictureButton::Face CPictureButton::FaceFor(bool enabled, bool pressed, bool hot, bool focused) {
    if (!enabled) return kDisabled;
    if (pressed) return kPressed;
    if (hot) return kHot;
    if (focused) return kFocused;
    return kNormal;
}

void CPictureButton::Draw(HDC dc) const {
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    const bool focused = ::GetFocus() == m_hWnd;
    const Face face = FaceFor(::IsWindowEnabled(m_hWnd) != FALSE, pressed_, hot_, focused);
    BITMAP picture{};
    // Without a bitmap, or with a handle GetObjectW cannot read, the button falls back to the
    // plain system button colour.
    if (faces_ != nullptr && ::GetObjectW(faces_, sizeof picture, &picture)) {
        fw::UniqueMemoryDc source(::CreateCompatibleDC(dc));
        fw::ScopedSelectObject select(source.get(), faces_);
        // The faces are kFaces strips of equal width, so face f starts at x = width * f. For a
        // bitmap W pixels wide, width is W / kFaces, rounded down, and any leftover pixels on the
        // right are never shown.
        const int width = picture.bmWidth / kFaces;
        ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source.get(),
                     width * face, 0, width, picture.bmHeight, SRCCOPY);
    } else {
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
    }

    // A symbol set through kSetSymbol replaces the window text as the label, but the accessible
    // name below still uses the window text.
    const std::wstring label = symbol_.empty() ? GetWindowText() : symbol_;
    RECT text = r;
    // Moving the text one pixel down and right makes the label look pushed in.
    if (face == kPressed) ::OffsetRect(&text, 1, 1);
    fw::ScopedSelectObject font(dc, font_ != nullptr ? font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, face == kDisabled ? RGB(96, 100, 110) : RGB(255, 255, 255));
    // Like a standard button, the access key's underline and the focus rectangle show only once
    // the keyboard is in use.
    const LRESULT cues = SendMessage(WM_QUERYUISTATE);
    ::DrawTextW(
        dc, label.c_str(), static_cast<int>(label.size()), &text,
        DT_CENTER | DT_VCENTER | DT_SINGLELINE | (cues & UISF_HIDEACCEL ? DT_HIDEPREFIX : 0));

    // The rectangle is inset inside the picture, and its colours are set after the label so they
    // do not change the label's colour.
    if (focused && !(cues & UISF_HIDEFOCUS)) {
        RECT focus = r;
        ::InflateRect(&focus, -kFocusInset, -kFocusInset);
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
        ::DrawFocusRect(dc, &focus);
    }
}

void CPictureButton::SetPressed(bool pressed) {
    // An unchanged state skips the repaint, so WM_MOUSEMOVE can call this on every move without
    // causing a flood of paints.
    if (pressed_ == pressed) return;
    pressed_ = pressed;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CPictureButton::StartTrackingMouse() {
    // TME_LEAVE asks for a single WM_MOUSELEAVE, so tracking is requested again only when the
    // pointer comes back and hot_ turns true.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
}

void CPictureButton::Click() {
    HWND hwnd = m_hWnd;
    ::SendMessageW(::GetParent(hwnd), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hwnd), BN_CLICKED),
                   reinterpret_cast<LPARAM>(hwnd));
}

BOOL CPictureButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (message) {
        case WM_PAINT: {
            fw::ScopedPaint paint(m_hWnd);
            if (paint.get() != nullptr) Draw(paint.get());
            return TRUE;
        }
        case WM_PRINTCLIENT:
            Draw(reinterpret_cast<HDC>(wParam));
            return TRUE;
        case WM_ERASEBKGND:
            *result = 1;  // the picture covers everything
            return TRUE;
        case WM_SETFONT:
            font_ = reinterpret_cast<HFONT>(wParam);
            // The low word of lParam is the sender's redraw flag. The font handle is only stored
            // here, so its owner must keep it alive.
            if (LOWORD(lParam)) ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
        case WM_GETFONT:
            *result = reinterpret_cast<LRESULT>(font_);
            return TRUE;
        case WM_SETTEXT:
        case WM_UPDATEUISTATE:
            *result = Default();
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
        case BM_SETIMAGE:
            // Image types other than bitmaps are ignored and the answer stays 0.
            if (wParam != IMAGE_BITMAP) return TRUE;
            *result = reinterpret_cast<LRESULT>(faces_);
            // The answer is the previous bitmap, and releasing it stays the caller's job.
            faces_ = reinterpret_cast<HBITMAP>(lParam);
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
        case BM_GETIMAGE:
            if (wParam == IMAGE_BITMAP) *result = reinterpret_cast<LRESULT>(faces_);
            return TRUE;
        case kSetSymbol:
            // A null lParam clears the symbol, which makes the window text the label again.
            symbol_ = lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
        case WM_GETOBJECT:
            // A screen reader hears a push button and its label, not an unknown window.
            *result = ui::AnswerGetObject(m_hWnd, wParam, lParam,
                                          {ROLE_SYSTEM_PUSHBUTTON, GetWindowText()});
            if (*result != 0) return TRUE;
            // When no accessible object is answered, the message goes on to CWnd::OnWndMsg.
            break;
        case BM_GETSTATE:
            *result = (pressed_ ? BST_PUSHED : 0) | (::GetFocus() == m_hWnd ? BST_FOCUS : 0);
            return TRUE;
        case BM_CLICK:
            if (::IsWindowEnabled(m_hWnd)) Click();
            return TRUE;
        case WM_GETDLGCODE: {
            // A focused picture button takes Enter itself, as a focused push button clicks,
            // instead of letting the dialog give it to its default button.
            *result = DLGC_BUTTON;
            auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
                *result |= DLGC_WANTMESSAGE;
            return TRUE;
        }
        case WM_KEYDOWN:
            // Enter clicks on every key-down, auto-repeats included. Space only presses the
            // button, and the click waits for its key-up.
            if (wParam == VK_RETURN) {
                Click();
            } else if (wParam == VK_SPACE && !(lParam & 0x40000000)) {  // not a repeat
                spaceDown_ = true;
                SetPressed(true);
            }
            return TRUE;
        case WM_KEYUP:
            if (wParam == VK_SPACE && spaceDown_) {
                spaceDown_ = false;
                // The click happens only if the button is still pressed, because losing focus or
                // being disabled clears the press first.
                const bool click = pressed_;
                SetPressed(false);
                if (click) Click();
            }
            return TRUE;
        case WM_LBUTTONDOWN:
            ::SetFocus(m_hWnd);
            ::SetCapture(m_hWnd);
            mouseDown_ = true;
            SetPressed(true);
            return TRUE;
        case WM_MOUSEMOVE:
            if (!hot_) {
                hot_ = true;
                StartTrackingMouse();
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            if (mouseDown_) {
                // Pressed only while the pointer is over it: a release outside clicks nothing.
                RECT r{};
                ::GetClientRect(m_hWnd, &r);
                // The casts through short keep captured coordinates left of or above the button
                // negative instead of turning them into large positive values.
                const POINT at{static_cast<short>(LOWORD(lParam)),
                               static_cast<short>(HIWORD(lParam))};
                SetPressed(::PtInRect(&r, at) != FALSE);
            }
            return TRUE;
        case WM_MOUSELEAVE:
            hot_ = false;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
        case WM_LBUTTONUP:
            if (mouseDown_) {
                mouseDown_ = false;
                const bool click = pressed_;
                SetPressed(false);
                // mouseDown_ is cleared before the capture is released, so the WM_CAPTURECHANGED
                // that ReleaseCapture sends changes nothing.
                if (::GetCapture() == m_hWnd) ::ReleaseCapture();
                if (click) Click();
            }
            return TRUE;
        case WM_CAPTURECHANGED:
            // When another window takes the capture, the press ends with no click.
            if (mouseDown_ && reinterpret_cast<HWND>(lParam) != m_hWnd) {
                mouseDown_ = false;
                SetPressed(false);
            }
            return TRUE;
        case WM_SETFOCUS:
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
        case WM_KILLFOCUS:
            spaceDown_ = false;
            // While the mouse holds the button down, the mouse cases decide whether it stays
            // pressed.
            if (!mouseDown_) SetPressed(false);
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
        case WM_ENABLE:
            if (!wParam) {
                // A disabled button drops every press, hover and capture, so enabling it again
                // starts from a clean state.
                spaceDown_ = mouseDown_ = hot_ = false;
                SetPressed(false);
                if (::GetCapture() == m_hWnd) ::ReleaseCapture();
            }
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

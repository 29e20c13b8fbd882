#include "pdf/picture_button.h"

#include <string>

#include "framework/handles.h"

namespace {

class MemoryDc {
public:
    explicit MemoryDc(HDC like) : dc_(::CreateCompatibleDC(like)) {}
    ~MemoryDc() {
        if (dc_ != nullptr) ::DeleteDC(dc_);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

}  // namespace

BOOL CPictureButton::Bind(HWND button, HBITMAP faces, const wchar_t* symbol) {
    faces_ = faces;
    symbol_ = symbol;
    return SubclassWindow(button);
}

CPictureButton::Face CPictureButton::FaceFor(UINT itemState, bool hot) {
    if (itemState & ODS_DISABLED) return kDisabled;
    if (itemState & ODS_SELECTED) return kPressed;
    if (hot) return kHot;
    if (itemState & ODS_FOCUS) return kFocused;
    return kNormal;
}

void CPictureButton::Draw(const DRAWITEMSTRUCT& item) const {
    const RECT& r = item.rcItem;
    const Face face = FaceFor(item.itemState, hot_);
    BITMAP picture{};
    if (faces_ != nullptr && ::GetObjectW(faces_, sizeof picture, &picture)) {
        MemoryDc source(item.hDC);
        fw::ScopedSelectObject select(source.get(), faces_);
        const int width = picture.bmWidth / kFaces;
        ::SetStretchBltMode(item.hDC, COLORONCOLOR);
        ::StretchBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, source.get(),
                     width * face, 0, width, picture.bmHeight, SRCCOPY);
    } else {
        ::FillRect(item.hDC, &r, ::GetSysColorBrush(COLOR_BTNFACE));
    }
    wchar_t label[64] = L"";
    if (symbol_ != nullptr)
        ::lstrcpynW(label, symbol_, 64);
    else
        ::GetWindowTextW(item.hwndItem, label, 64);
    RECT text = r;
    if (face == kPressed) ::OffsetRect(&text, 1, 1);
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, face == kDisabled ? RGB(96, 100, 110) : RGB(255, 255, 255));
    ::DrawTextW(item.hDC, label, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

BOOL CPictureButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_MOUSEMOVE:
            if (!hot_) {
                hot_ = true;
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
                ::TrackMouseEvent(&track);
                ::InvalidateRect(m_hWnd, nullptr, FALSE);
            }
            break;
        case WM_MOUSELEAVE:
            hot_ = false;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            break;
        case WM_GETDLGCODE: {
            // An owner-drawn button is never the default button, so Enter would go to the
            // dialog's default; a focused picture button takes Enter itself, as a push button does.
            *result = Default();
            auto* msg = reinterpret_cast<const MSG*>(lParam);
            if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
                *result |= DLGC_WANTMESSAGE;
            return TRUE;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                SendMessage(BM_CLICK);
                *result = 0;
                return TRUE;
            }
            break;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

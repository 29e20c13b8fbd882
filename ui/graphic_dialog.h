// A dialog base that skins an ordinary dialog template: a picture as the whole background, no
// visible caption or frame, rounded corners, dragging by the body, transparent controls, controls
// placed from a table, optional fonts and text colours, tooltips that also work for disabled
// controls, and palette handling for the picture.
//
// A derived dialog sets the fields under "set by the derived dialog" in its constructor or before
// it calls CGraphicDialog::OnInitDialog, registers its tooltips with AddTool afterwards, and calls
// the base handler if it handles WM_DESTROY itself.
#pragma once

#include <windows.h>

#include "framework/dialog.h"
#include "framework/handles.h"
#include "ui/control_colours.h"
#include "ui/control_placement.h"
#include "ui/dib.h"
#include "ui/drag_tracker.h"
#include "ui/pal_msg_handler.h"
#include "ui/tool_tip_ctrl.h"

class CGraphicDialog : public CDialog {
public:
    CGraphicDialog(UINT templateId, CWnd* parent);
    ~CGraphicDialog() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Shows string `stringId` of the program's resources as the tooltip of `control`.
    BOOL AddTool(HWND control, UINT stringId);

    HWND toolTipWindow() const { return toolTip.m_hWnd; }
    const ui::DragTracker& dragState() const { return drag_; }

    // The cursor resource shown over the dialog's body.
    static constexpr UINT kHandCursorId = 137;

    enum FontSlot { kFont8, kFont9, kFont10, kFont12, kFont14, kFont14Italic, kFontSlots };
    // The font made for a list, null while there is none.
    HFONT font(FontSlot slot) const { return fonts_[slot].get(); }

protected:
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
    void OnDestroy();
    BOOL OnEraseBkgnd(HDC dc);
    void OnLButtonDown(UINT flags, POINT point);
    void OnLButtonUp(UINT flags, POINT point);
    // Replaceable drag behaviour; point in client coordinates.
    virtual void OnMouseMove(UINT flags, POINT point);
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT mouseMessage);

    // Kept by the class.
    RECT parentRect{};
    CDib background;
    CPalMsgHandler paletteHandler;
    CToolTipCtrl toolTip;

    // Set by the derived dialog.
    BOOL scaleToScreen = FALSE;
    int designWidth = 640;
    int designHeight = 480;
    ui::IdList transparentIds;
    ui::IdList greenTextIds;
    ui::IdList blueTextIds;
    ui::IdList whiteTextIds;
    ui::IdList creamTextIds;
    ui::IdList blackIds;
    const ControlPlacement* controlLayout = nullptr;
    int controlLayoutCount = 0;
    ui::IdList font8Ids;
    ui::IdList font9Ids;
    ui::IdList font10Ids;
    ui::IdList font12Ids;
    ui::IdList font14Ids;
    ui::IdList font14ItalicIds;
    UINT bitmapId = 0;
    int cornerWidth = 0;
    int cornerHeight = 0;
    bool hideParent = true;

private:
    void HideParent();
    void RestoreParent();
    void ApplyLayout(const ui::Scaling& scaling);
    void CreateFonts();
    void SetWindowShape();

    fw::UniqueFont fonts_[kFontSlots];
    HBRUSH nullBrush_;
    ui::DragTracker drag_;
    HCURSOR handCursor_ = nullptr;
    HWND movedParent_ = nullptr;  // the parent sent off-screen, until it is put back
};

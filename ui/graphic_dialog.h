// A dialog base that skins an ordinary dialog template: a picture as the whole background, no
// visible caption or frame, rounded corners, dragging by the body, transparent controls, controls
// placed from a table, optional fonts and text colours, tooltips that also work for disabled
// controls, and palette handling for the picture.
//
// A derived dialog sets the fields under "set by the derived dialog" in its constructor or before
// it calls CGraphicDialog::OnInitDialog, registers its tooltips with AddTool afterwards, and calls
// the base handler if it handles WM_DESTROY itself.
//
// Everything is laid out at the window's display scale: the table's design pixels (96 dots per
// inch) are mapped to the window's dots per inch, the picture drawn for that scale is taken where
// the program has one, and all of it is done again when the window moves to a monitor of another
// scale (WM_DPICHANGED). A derived dialog that shows pictures of its own reloads them in
// OnScaleChanged.
#pragma once

#include <windows.h>

#include "framework/dialog.h"
#include "framework/handles.h"
#include "ui/control_colours.h"
#include "ui/control_placement.h"
#include "ui/dialog_geometry.h"
#include "ui/dib.h"
#include "ui/drag_tracker.h"
#include "ui/pal_msg_handler.h"
#include "ui/tool_tip_ctrl.h"

// A control whose label is drawn in the dialog's picture, and that label ("&E-mail").
struct LabelledControlRow {
    int id;
    const wchar_t* label;
};

class CGraphicDialog : public CDialog {
public:
    CGraphicDialog(UINT templateId, CWnd* parent);
    ~CGraphicDialog() override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Shows string `stringId` of the program's resources as the tooltip of `control`.
    BOOL AddTool(HWND control, UINT stringId);

    HWND toolTipWindow() const { return toolTip.m_hWnd; }
    // The dots per inch the dialog is laid out for now.
    int dpi() const { return dpi_; }
    // The font the controls share when the derived dialog names one, else null.
    HFONT controlFont() const { return controlFont_.get(); }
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
    // The window has moved to a monitor of another scale: lay everything out again there.
    void OnDpiChanged(int dpi, const RECT* suggested);
    // After the base has laid the dialog out at a scale, at start and at every change of scale.
    virtual void OnScaleChanged(const ui::Scaling&) {}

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
    // One face and character height (design pixels) for every control and the tooltips; the
    // font lists above take precedence. None: the controls keep the template's font.
    const wchar_t* controlFace = nullptr;
    int controlFontPixels = 0;
    // Controls whose labels are in the picture: screen readers read the label as their name, and
    // Alt with the label's access key goes to them. Rows whose control is missing are skipped.
    const LabelledControlRow* labelledControls = nullptr;
    int labelledControlCount = 0;
    // The order Tab follows, in reading order; controls not listed keep their place before these.
    ui::IdList tabOrder;

private:
    void HideParent();
    void RestoreParent();
    ui::Scaling ScalingFor(int dpi) const;
    ui::Size WindowSizeFor(int dpi) const;
    // Picture, window size and place, controls, fonts and shape at `dpi`; the window's top left
    // goes to `at` or, without one, to the middle of the work area.
    void ApplyScale(int dpi, const POINT* at);
    void ApplyLayout(const ui::Scaling& scaling);
    void CreateFonts(const ui::Scaling& scaling);
    void CreateControlFont(const ui::Scaling& scaling);
    void SetWindowShape();
    void AttachLabels();
    void ApplyTabOrder();
    // Alt and a label's access key: TRUE when a labelled control took it.
    BOOL TakeAccessKey(wchar_t key);

    fw::UniqueFont fonts_[kFontSlots];
    fw::UniqueFont controlFont_;
    int dpi_ = ui::kDesignDpi;
    HBRUSH nullBrush_;
    ui::DragTracker drag_;
    HCURSOR handCursor_ = nullptr;
    HWND movedParent_ = nullptr;  // the parent sent off-screen, until it is put back
};

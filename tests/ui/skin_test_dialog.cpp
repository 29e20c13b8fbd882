/*
 * Fills every list that the CGraphicDialog base reads with controls of the IDD_SKIN_TEST template,
 * so that each setup step of the base has work to do: a 32 by 32 corner size, transparent and
 * coloured text, six font groups and a control layout table. OnInitDialog lets the base set the
 * dialog up first, then adds a tooltip to the disabled control.
 */
#include "tests/ui/skin_test_dialog.h"

namespace {
const int kFont8Ids[] = {IDC_SKIN_FONT8};
const int kFont9Ids[] = {IDC_SKIN_FONT9};
const int kFont10Ids[] = {IDC_SKIN_FONT10};
const int kFont12Ids[] = {IDC_SKIN_FONT12};
const int kFont14Ids[] = {IDC_SKIN_FONT14};
const int kFont14ItalicIds[] = {IDC_SKIN_FONT14I};
}  // namespace

// Each row gives a control id followed by four numbers that the base applies to that control; the
// 4242 row checks how the base handles an id with no control.
const ControlPlacement SkinTestDialog::kLayout[5] = {
    {IDC_SKIN_TITLE, 16, 70, 300, 18},
    {IDC_SKIN_NAME, 296, 116, 190, 22},
    {IDOK, 300, 200, 80, 30},
    {IDCANCEL, 400, 200, 80, 30},
    {4242, 1, 1, 10, 10},
};
const int SkinTestDialog::kTransparent[3] = {IDC_SKIN_TITLE, IDC_SKIN_OPTION, IDC_SKIN_FONT14I};
const int SkinTestDialog::kCream[1] = {IDC_SKIN_TITLE};
const int SkinTestDialog::kBlack[1] = {IDC_SKIN_FONT8};
const int SkinTestDialog::kWhite[1] = {IDC_SKIN_FONT8};

SkinTestDialog::SkinTestDialog(CWnd* parent, UINT picture) : CGraphicDialog(IDD_SKIN_TEST, parent) {
    bitmapId = picture;
    cornerWidth = 32;
    cornerHeight = 32;
    transparentIds = kTransparent;
    creamTextIds = kCream;
    whiteTextIds = kWhite;
    blackIds = kBlack;
    controlLayout = kLayout;
    // Must equal the number of rows in kLayout, because the base is handed only the pointer and
    // this count.
    controlLayoutCount = 5;
    font8Ids = kFont8Ids;
    font9Ids = kFont9Ids;
    font10Ids = kFont10Ids;
    font12Ids = kFont12Ids;
    font14Ids = kFont14Ids;
    font14ItalicIds = kFont14ItalicIds;
}

BOOL SkinTestDialog::OnInitDialog() {
    CGraphicDialog::OnInitDialog();
    AddTool(GetDlgItem(IDC_SKIN_DISABLED), IDS_SKIN_DISABLED_TIP);
    return TRUE;
}

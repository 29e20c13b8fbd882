// The skinned test dialog: template IDD_SKIN_TEST over the 506 by 250 test picture, with every
// list of the base filled so that each of its steps has something to do.
#pragma once

#include "tests/ui/ui_test_res.h"
#include "ui/graphic_dialog.h"

class SkinTestDialog : public CGraphicDialog {
public:
    explicit SkinTestDialog(CWnd* parent = nullptr, UINT picture = IDB_SKIN_BACKGROUND);

    // Layout rows; the last names a control the template lacks.
    static const ControlPlacement kLayout[5];
    static const int kTransparent[3];
    static const int kCream[1];
    static const int kBlack[1];
    static const int kWhite[1];

    using CGraphicDialog::background;
    using CGraphicDialog::hideParent;
    using CGraphicDialog::paletteHandler;
    using CGraphicDialog::parentRect;

protected:
    BOOL OnInitDialog() override;
};

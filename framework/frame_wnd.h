// A top-level frame window made from a menu and icon resource; it deletes itself when its
// window is destroyed.
#pragma once

#include "framework/wnd.h"

// Framework-only style bit: the frame's title names the document. Never passed to Windows.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_HELP = 0xE146;

class CFrameWnd : public CWnd {
public:
    // Creates the frame with menu and icon `resourceId`; the title is the string of that id
    // when there is one, else the program's name.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style, CWnd* parent = nullptr,
                           void* context = nullptr);
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnClose() override;
    void PostNcDestroy() override { delete this; }
};

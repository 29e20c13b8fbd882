// The hidden frame: the window whose queue serialises all job handling.
#pragma once

#include <list>

#include "common/lumo_info_packet.h"
#include "framework/frame_wnd.h"

class CMainFrame : public CFrameWnd {
public:
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, LPVOID param = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

    std::list<CLumoInfoPacket*> jobList;  // the queued jobs, oldest first

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    int OnCreate(LPCREATESTRUCTW cs) override;
    LRESULT OnJobPacket(WPARAM wParam, LPARAM lParam);
    LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSendMail(WPARAM wParam, LPARAM lParam);
};

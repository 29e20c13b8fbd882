// The hidden frame: the window whose queue serialises all job handling.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>

#include "common/lumo_info_packet.h"
#include "framework/frame_wnd.h"

class CPellacorDlg;

class CMainFrame : public CFrameWnd {
public:
    // `className`: the registered class the frame is made of, also the stem of the pipe's name.
    explicit CMainFrame(std::wstring className);
    ~CMainFrame() override;

    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, LPVOID param = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

    std::list<CLumoInfoPacket*> jobList;  // the queued jobs, oldest first
    // The destination dialog opened without a print job (the menu's test commands), if any.
    CPellacorDlg* testDialog() const { return testDialog_.get(); }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Starts the pipe server; -1 (no frame) when it cannot be started.
    int OnCreate(LPCREATESTRUCTW cs) override;
    LRESULT OnJobPacket(WPARAM wParam, LPARAM lParam);
    LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSendMail(WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOpenTestDialog();
    void OnCloseTestDialog();

private:
    const std::wstring className_;
    WPARAM packetToken_ = 0;  // what our pipe threads put in every UM_JOBPACKET's WPARAM
    std::unique_ptr<CPellacorDlg> testDialog_;
};

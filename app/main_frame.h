// The hidden frame: the window whose queue serialises all job handling.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/job_ids.h"
#include "app/job_queue.h"
#include "app/job_source.h"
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

    JobList jobList;        // the queued jobs, oldest first
    JobIdGenerator jobIds;  // seeded once per start of the program
    // The destination dialog opened without a print job (the menu's test commands), if any.
    CPellacorDlg* testDialog() const { return testDialog_.get(); }

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // Starts the pipe server; -1 (no frame) when it cannot be started.
    int OnCreate(LPCREATESTRUCTW cs) override;
    LRESULT OnJobPacket(WPARAM wParam, LPARAM lParam);
    LRESULT OnJobAnswer(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnectionClosed(WPARAM wParam, LPARAM lParam);
    LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
    LRESULT OnSendMail(WPARAM wParam, LPARAM lParam);
    void OnEndSession(bool ending);
    void OnDestroy();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOpenTestDialog();
    void OnCloseTestDialog();

private:
    // A message of our own pipe threads, or null.
    const ConnectionMessage* FromPipeThread(WPARAM wParam, LPARAM lParam) const;

    const std::wstring className_;
    WPARAM packetToken_ = 0;  // what our pipe threads put in every UM_JOBPACKET's WPARAM
    std::unique_ptr<CPellacorDlg> testDialog_;
};

// The application object: start-up and shut-down hooks around the thread's message loop.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    HINSTANCE m_hInstance = nullptr;
    CWnd* m_pMainWnd = nullptr;
    std::wstring m_appName;  // caption of the program's message boxes
    DWORD m_threadId = 0;    // the user-interface thread

    // FALSE ends the program at once.
    virtual BOOL InitInstance();
    // The process exit code.
    virtual int ExitInstance();
    // Runs the message loop with idle processing until WM_QUIT; returns ExitInstance().
    virtual int Run();
    // Idle work; returns TRUE while it wants more calls with higher counts.
    virtual BOOL OnIdle(LONG count);
    // Fetches and dispatches one message; FALSE when it was WM_QUIT.
    virtual BOOL PumpMessage();
    // After PumpMessage returned FALSE: the exit code the WM_QUIT carried.
    int QuitCode() const { return static_cast<int>(m_msgCur.wParam); }
    // Lets the windows from the message's target up to its top-level window translate it.
    virtual BOOL PreTranslateMessage(MSG* msg);

    void OnAppExit();
    void OnHelp() {}

protected:
    MSG m_msgCur{};
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();

// Program entry: InitInstance, Run, and ExitInstance also when InitInstance failed.
int AfxWinMain(HINSTANCE instance);

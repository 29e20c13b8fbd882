/*
 * Holds the application object's startup and shutdown, with thin forwards to the trace, browser
 * and settings helpers. InitInstance turns away a second instance, initialises COM, registers the
 * frame's window class, and loads the hidden main frame. In a non-zero session it also starts a
 * 500 ms timer that watches the parent process. ExitInstance undoes the frame, the class and COM
 * in reverse order, and each flag it checks is reset so that a step runs at most once.
 */
#include "app/pellacor_app.h"

#include <objbase.h>

#include <utility>

#include "app/main_frame.h"
#include "app/watchdog.h"
#include "common/browser.h"
#include "common/settings_store.h"
#include "common/trace.h"
#include "framework/wnd.h"
#include "res/resource.h"

// The static_cast assumes the process's application object is a CPellacorApp.
CPellacorApp* GetPellacorApp() {
    return static_cast<CPellacorApp*>(AfxGetApp());
}

CPellacorApp::CPellacorApp() {
    m_appName = L"Pellacor";
}

void CPellacorApp::LogTrace(const wchar_t* text, int level) {
    Trace(text, level);
}

BOOL CPellacorApp::IsFirstInstance() {
    return instance_.Claim(className_);
}

void CPellacorApp::OpenUrlInBrowser(const wchar_t* url, HWND owner) {
    ::OpenUrlInBrowser(url, owner, m_hInstance);
}

BOOL CPellacorApp::ReadRegDword(DWORD* result, HKEY root, const wchar_t* subkey,
                                const wchar_t* name, DWORD fallback) {
    return settings::ReadRegDword(result, root, subkey, name, fallback);
}

BOOL CPellacorApp::ReadRegString(std::wstring& result, HKEY root, const wchar_t* subkey,
                                 const wchar_t* name, const wchar_t* fallback) {
    return settings::ReadRegString(result, root, subkey, name, fallback);
}

BOOL CPellacorApp::WriteRegString(HKEY root, const wchar_t* subkey, const std::wstring& text,
                                  const wchar_t* name) {
    return settings::WriteRegString(root, subkey, text, name);
}

BOOL CPellacorApp::WriteRegDword(HKEY root, const wchar_t* subkey, DWORD value,
                                 const wchar_t* name) {
    return settings::WriteRegDword(root, subkey, value, name);
}

std::wstring CPellacorApp::ReadSetting(const settings::TextValue& value, const wchar_t* fallback) {
    return settings::Read(value, fallback);
}

DWORD CPellacorApp::ReadSetting(const settings::NumberValue& value) {
    return settings::Read(value);
}

BOOL CPellacorApp::WriteSetting(const settings::TextValue& value, const std::wstring& text) {
    return settings::Write(value, text);
}

BOOL CPellacorApp::WriteSetting(const settings::NumberValue& value, DWORD number) {
    return settings::Write(value, number);
}

BOOL CPellacorApp::InitInstance() {
    // A second instance leaves before COM, the class or the frame exist, so comInitialized_,
    // classRegistered and m_pMainWnd keep their empty values.
    if (!IsFirstInstance()) return FALSE;

    // Paired with ExitInstance's uninitialisation, which a second instance never reaches here.
    comInitialized_ = SUCCEEDED(::CoInitialize(nullptr));

    WNDCLASSW wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProcW;  // the frame subclasses itself on creation
    wc.hInstance = m_hInstance;
    wc.hIcon = ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME));
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = className_.c_str();
    if (!::RegisterClassW(&wc)) return FALSE;
    // Set only after registration succeeded, so ExitInstance unregisters only a class this object
    // registered.
    classRegistered = 1;

    auto* frame = new CMainFrame(className_);
    // A frame that fails to load has already deleted itself.
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return FALSE;

    DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) session = 0;
    // A null window with id 0 makes a thread timer that the UI thread's message loop dispatches to
    // ParentWatchTimerProc. An unreadable session id counts as 0, and then no watch starts.
    if (session > 0) ::SetTimer(nullptr, 0, 500, &ParentWatchTimerProc);

    // The frame stays hidden; it still gets its first paint through UpdateWindow.
    frame->ShowWindow(SW_HIDE);
    ::UpdateWindow(frame->m_hWnd);
    // Assigned only once LoadFrame has succeeded, so a failed load leaves no dangling main window.
    m_pMainWnd = frame;
    return TRUE;
}

int CPellacorApp::ExitInstance() {
    // A posted WM_QUIT ends the loop with the frame still there, and a class with a window
    // cannot be unregistered.
    // Not the main window any more first, or its destruction would post another quit.
    if (CWnd* frame = std::exchange(m_pMainWnd, nullptr)) frame->DestroyWindow();
    // The frame is destroyed first because a class that still has a window cannot be unregistered.
    if (classRegistered) ::UnregisterClassW(className_.c_str(), m_hInstance);
    classRegistered = 0;
    // The exchange clears the flag, so a repeated ExitInstance never calls CoUninitialize twice,
    // and a failed CoInitialize is never balanced.
    if (std::exchange(comInitialized_, false)) ::CoUninitialize();
    return CWinApp::ExitInstance();
}

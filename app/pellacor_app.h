// The application object: one instance per desktop, the hidden frame, the settings operations.
#pragma once

#include <windows.h>

#include <string>

#include "app/instance.h"
#include "common/settings.h"
#include "framework/win_app.h"

// "PellacorClassName": the frame's window class, the stem of the pipe name, and what a second
// start looks for.
extern std::wstring g_className;
// The hidden frame's handle: written once, before the pipe server starts; read by the pipe
// threads to know where packets go.
extern HWND g_mainWindow;

class CPellacorApp : public CWinApp {
public:
    CPellacorApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // TRUE when this is the desktop's only Pellacor; otherwise brings the running one forward.
    BOOL IsFirstInstance();

    static void LogTrace(const wchar_t* text, int level);
    void OpenUrlInBrowser(const wchar_t* url, HWND owner);

    // Registry values: reads give the default and FALSE when the value cannot be read.
    static BOOL ReadRegDword(DWORD* result, HKEY root, const wchar_t* subkey, const wchar_t* name,
                             DWORD fallback);
    static BOOL ReadRegString(std::wstring& result, HKEY root, const wchar_t* subkey,
                              const wchar_t* name, const wchar_t* fallback);
    static BOOL WriteRegString(HKEY root, const wchar_t* subkey, const std::wstring& text,
                               const wchar_t* name);
    static BOOL WriteRegDword(HKEY root, const wchar_t* subkey, DWORD value, const wchar_t* name);

    // The same, named through the settings table.
    static std::wstring ReadSetting(const settings::TextValue& value,
                                    const wchar_t* fallback = nullptr);
    static DWORD ReadSetting(const settings::NumberValue& value);
    static BOOL WriteSetting(const settings::TextValue& value, const std::wstring& text);
    static BOOL WriteSetting(const settings::NumberValue& value, DWORD number);

    BYTE classRegistered = 0;

private:
    CSingleInstance instance_;
    bool comInitialized_ = false;
};

CPellacorApp* GetPellacorApp();

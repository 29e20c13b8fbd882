// The application object: one instance per desktop, the hidden frame, the settings operations.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "app/instance.h"
#include "common/class_name.h"
#include "common/settings.h"
#include "framework/win_app.h"

class CPellacorApp : public CWinApp {
public:
    CPellacorApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The frame's window class, the stem of the pipe name, and what a second start looks for:
    // kPellacorClassName unless another is set before InitInstance (tests run side by side).
    void SetWindowClassName(std::wstring className) { className_ = std::move(className); }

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
    std::wstring className_ = kPellacorClassName;
    CSingleInstance instance_;
    bool comInitialized_ = false;
};

CPellacorApp* GetPellacorApp();

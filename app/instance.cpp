// One Pellacor per desktop.
#include "app/pellacor_app.h"

namespace {

std::wstring DesktopName() {
    wchar_t name[256] = L"";
    DWORD needed = 0;
    ::GetUserObjectInformationW(::GetThreadDesktop(::GetCurrentThreadId()), UOI_NAME, name,
                                sizeof name - sizeof(wchar_t), &needed);
    return name;
}

// Brings the running instance's last active pop-up (its open dialog, say) to the front.
bool BringRunningInstanceForward() {
    HWND running = ::FindWindowW(g_className.c_str(), nullptr);
    if (running == nullptr) return false;
    HWND popup = ::GetLastActivePopup(running);
    ::SetForegroundWindow(popup != nullptr ? popup : running);
    return true;
}

}  // namespace

BOOL CPellacorApp::IsFirstInstance() {
    // Looking for the window alone races when two start at once: both look before either has a
    // window. The mutex decides; the window search keeps bringing the running one forward.
    std::wstring mutexName = L"Local\\" + g_className + L"." + DesktopName();
    instanceMutex_.reset(::CreateMutexW(nullptr, FALSE, mutexName.c_str()));
    bool owner = false;
    if (instanceMutex_) {
        DWORD wait = ::WaitForSingleObject(instanceMutex_.get(), 0);
        // An abandoned mutex belonged to an instance that has ended.
        owner = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    if (owner) {
        if (!BringRunningInstanceForward()) return TRUE;
        return FALSE;
    }
    instanceMutex_.reset();
    // The other instance may still be creating its window: give it a few seconds to appear.
    for (int tries = 0; tries < 100 && !BringRunningInstanceForward(); ++tries) ::Sleep(50);
    return FALSE;
}

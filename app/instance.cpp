#include "app/instance.h"

#include <windows.h>

namespace {

std::wstring DesktopName() {
    wchar_t name[256] = L"";
    DWORD needed = 0;
    ::GetUserObjectInformationW(::GetThreadDesktop(::GetCurrentThreadId()), UOI_NAME, name,
                                sizeof name - sizeof(wchar_t), &needed);
    return name;
}

// Brings the running instance's last active pop-up (its open dialog, say) to the front.
bool BringRunningInstanceForward(const std::wstring& className) {
    HWND running = ::FindWindowW(className.c_str(), nullptr);
    if (running == nullptr) return false;
    HWND popup = ::GetLastActivePopup(running);
    ::SetForegroundWindow(popup != nullptr ? popup : running);
    return true;
}

}  // namespace

bool CSingleInstance::Claim(const std::wstring& className) {
    // Looking for the window alone races when two start at once: both look before either has a
    // window. The mutex decides; the window search keeps bringing the running one forward.
    std::wstring mutexName = L"Local\\" + className + L"." + DesktopName();
    mutex_.reset(::CreateMutexW(nullptr, FALSE, mutexName.c_str()));
    bool owner = false;
    if (mutex_) {
        DWORD wait = ::WaitForSingleObject(mutex_.get(), 0);
        // An abandoned mutex belonged to an instance that has ended.
        owner = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    if (owner) {
        if (!BringRunningInstanceForward(className)) return true;
        return false;
    }
    mutex_.reset();
    // The other instance may still be creating its window: give it a few seconds to appear.
    for (int tries = 0; tries < 100 && !BringRunningInstanceForward(className); ++tries)
        ::Sleep(50);
    return false;
}

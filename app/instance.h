// One Pellacor per desktop.
#pragma once

#include <string>

#include "framework/handles.h"

class CSingleInstance {
public:
    // TRUE when this is the desktop's only Pellacor, whose main window has class `className`;
    // otherwise brings the running one's last active pop-up (its open dialog, say) forward.
    bool Claim(const std::wstring& className);

private:
    fw::UniqueKernelHandle mutex_;  // held for as long as this instance runs
};

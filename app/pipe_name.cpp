/*
 * Builds the print-job pipe name from the class name and the current session id, so each session
 * gets its own pipe.
 */
#include "app/pipe_name.h"

#include <windows.h>

#include "common/pipe_packet.h"

std::wstring SessionPipeName(const std::wstring& className) {
    DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session)) session = 0;
    std::u16string name = MakePipeName(std::u16string(className.begin(), className.end()), session);
    return std::wstring(name.begin(), name.end());
}
